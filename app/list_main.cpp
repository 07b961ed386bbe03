// The parts-list command: the arguments and the locale's decimal separator
// in, the list read from a file or standard input, weighed (calc/PartsList)
// and written to standard output; the bad rows' numbers and every problem go
// to standard error. Exit status: 0 when every row was weighed, 1 when rows
// were left out of the total, 2 when the list could not be weighed at all.
// Qt is used for one thing: the system locale's decimal separator, read as
// the windowed program reads it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>
#include <QString>

#include "calc/DecimalSeparator.h"
#include "calc/PartsList.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Turns the command line into one call of WeighList, and its outcome into messages and an exit
// status. ReadArguments settles the options, Run picks the separator and the stream, and two small
// adapters lend C streams to WeighList as its source and its sink. The adapters report stream
// failures by throwing, and Run turns what reaches it into status 2. Mistakes in the arguments end
// the process earlier, in UsageError, before a list is opened.
constexpr const char* kName = "shaft-weight-list";

constexpr const char* kUsage =
    "Usage: shaft-weight-list [--decimal-separator C] [FILE]\n"
    "Weighs a parts list of round shafts: reads a CSV list (FILE, or standard\n"
    "input when FILE is - or missing) whose first row names its columns\n"
    "outside, inside or wall, length, and optionally density and quantity, and\n"
    "writes it to standard output with a weight and an error column and a total\n"
    "line. Fields are separated by ';' where the decimal separator is ',', else\n"
    "by ','.\n"
    "\n"
    "  --decimal-separator C  read real numbers with the decimal separator C in\n"
    "                         place of the locale's\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Exit status: 0 when every row was weighed, 1 when rows with errors were\n"
    "left out of the total, 2 when the list could not be weighed.\n";

class TFileInput : public IListInput {
public:
    // Borrows the stream: the class has no destructor that closes it, so Run keeps that duty and
    // stdin can be passed like any file.
    explicit TFileInput(std::FILE* file) : file_(file) {}

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t read = std::fread(buffer, 1, size, file_);
        // Zero bytes means either the end of the input or a failure, and only ferror tells them
        // apart. A read that fails after some bytes still hands those over.
        if (read == 0 && std::ferror(file_)) throw EListError(std::strerror(errno));
        return read;
    }

private:
    std::FILE* file_;
};

// Standard output cannot take the list (a full disk, a closed pipe).
class EWriteError : public std::runtime_error {
public:
    // Reads errno while being constructed, so it must be thrown straight after the failed call,
    // before another library call can change errno.
    EWriteError() : std::runtime_error(std::string("cannot write the list: ") + std::strerror(errno)) {}
};

class TStandardOutput : public IListOutput {
public:
    void Write(std::string_view text) override
    {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw EWriteError();
    }

    void BadRow(std::size_t row, std::string_view error) override
    {
        // A string_view need not end in a null character, so the length goes along as the
        // precision, which printf takes as an int.
        std::fprintf(stderr, "%s: row %zu: %.*s\n", kName, row, static_cast<int>(error.size()), error.data());
    }
};

std::FILE* OpenForReading(const std::string& path)
{
#ifdef _WIN32
    // wmain made the path UTF-8, which the narrow fopen would read in the process's code page;
    // hence the way back to UTF-16.
    return _wfopen(QString::fromStdString(path).toStdWString().c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

struct TArguments {
    std::optional<char32_t> decimalSeparator;
    std::optional<std::string> file;  // none: standard input
};

// Callers rely on this not returning: SeparatorOption dereferences its optional right after the
// check.
[[noreturn]] void UsageError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kName, message.c_str(), kName);
    std::exit(2);
}

char32_t SeparatorOption(const std::string& text)
{
    const std::optional<char32_t> separator = SingleCharacter(text);
    if (!separator) UsageError("--decimal-separator takes one character, not '" + text + "'");
    // These characters already have a meaning in CSV, as quoting and as row ends, so a number
    // could not be told from the list's structure.
    if (*separator == U'"' || *separator == U'\n' || *separator == U'\r') {
        UsageError("--decimal-separator cannot be a quote or a line break");
    }
    return *separator;
}

// Works from left to right: a repeated separator option overrides the earlier one, and --help or
// --version exits before later arguments are looked at.
TArguments ReadArguments(const std::vector<std::string>& args)
{
    TArguments arguments;
    bool options = true;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        constexpr std::string_view kSeparator = "--decimal-separator";
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (options && arg == "--version") {
            std::printf("%s 1.0\n", kName);
            std::exit(0);
        } else if (options && arg == kSeparator) {
            if (i + 1 == args.size()) UsageError("--decimal-separator needs a character");
            // Takes the next argument whatever it looks like, and the increment keeps the loop
            // from reading it again as an option or a file.
            arguments.decimalSeparator = SeparatorOption(args[++i]);
        } else if (options && arg.starts_with(std::string(kSeparator) + "=")) {
            // The '=' is part of the test, so a longer option name that merely begins alike falls
            // through to the unknown options. For "--decimal-separator=," the name has 19
            // characters and substr(20) leaves ",".
            arguments.decimalSeparator = SeparatorOption(arg.substr(kSeparator.size() + 1));
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            UsageError("unknown option '" + arg + "'");
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() > 1) UsageError("one list at a time");
    if (!files.empty() && files.front() != "-") arguments.file = files.front();
    return arguments;
}

int Run(const std::vector<std::string>& args)
{
    const TArguments arguments = ReadArguments(args);
    // value_or evaluates its argument first, so the locale is asked even when the option decides.
    const char32_t separator = arguments.decimalSeparator.value_or(
        SeparatorFromLocale(QLocale::system().decimalPoint().toStdString()));

    std::FILE* file = stdin;
    std::string name = "standard input";
    if (arguments.file) {
        name = "'" + *arguments.file + "'";
        file = OpenForReading(*arguments.file);
        if (file == nullptr) {
            std::fprintf(stderr, "%s: cannot open %s: %s\n", kName, name.c_str(), std::strerror(errno));
            return 2;
        }
    }
    TFileInput input(file);
    TStandardOutput output;
    try {
        const TListTotal total = WeighList(input, output, separator);
        // Output is buffered, so a full disk may show only here; flushing before the summary keeps
        // success from being reported for a list that was not written.
        if (std::fflush(stdout) != 0) throw EWriteError();
        if (file != stdin) std::fclose(file);
        if (total.leftOut > 0) {
            std::fprintf(stderr, "%s: %zu of %zu rows %s\n", kName, total.leftOut, total.rows,
                         total.leftOut == 1 ? "has an error; the total leaves it out"
                                            : "have errors; the total leaves them out");
        }
        if (total.overflow) std::fprintf(stderr, "%s: the total: Floating point overflow.\n", kName);
        // An overflowing total gives 1 as well, even when no row was left out.
        return total.leftOut > 0 || total.overflow ? 1 : 0;
    } catch (const EListError& error) {
        // Pushes out the rows written so far before the message, so that the two keep their order
        // on a shared terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s: %s\n", kName, name.c_str(), error.what());
        return 2;
    } catch (const EWriteError& error) {
        std::fprintf(stderr, "%s: %s\n", kName, error.what());
        return 2;
    }
}

}  // namespace

#ifdef _WIN32
// The arguments as Windows gives them, in UTF-16, so that any file name
// opens; the list's bytes pass unchanged, line ends included.
int wmain(int argc, wchar_t** argv)
{
    // Text mode would also take a Ctrl-Z byte in the input as its end. The modes are set before
    // Run, ahead of any reading or writing.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(QString::fromWCharArray(argv[i]).toStdString());
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
