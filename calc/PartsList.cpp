// The list's bytes are read in large blocks into one buffer; the reader
// finds each record's fields there as offsets (a record cut by the block's
// end is scanned again once more bytes are in). The fields a weight needs are
// unquoted into one TWeightInputs, reused from row to row; the record's own
// text is copied to the output unchanged, with the weight and error fields
// put after the header's last column. The output is collected and handed on
// in large blocks.
#include "PartsList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "ShaftWeight.h"

namespace {

constexpr std::size_t kBlock = 1 << 16;       // bytes read at a time
constexpr std::size_t kOutputBlock = 1 << 16;  // bytes written at a time

// One field of a record: its raw text, offsets from the record's start.
struct TField {
    std::size_t begin;
    std::size_t end;
    bool quoted;  // begins with a quote
};

struct TRecord {
    std::string_view text;     // without its line end
    std::string_view lineEnd;  // "\r\n", "\n", "\r", or empty at the end of the input
    std::vector<TField> fields;
    bool unclosedQuote = false;  // a quoted field ran to the end of the input

    std::string_view Raw(const TField& field) const
    {
        return text.substr(field.begin, field.end - field.begin);
    }
};

// A field's value: a quoted field without its quotes and with each doubled
// quote made one; anything after the closing quote is kept.
void Unquote(std::string_view raw, bool quoted, std::string& value)
{
    if (!quoted) {
        value.assign(raw);
        return;
    }
    value.clear();
    std::size_t i = 1;
    while (i < raw.size()) {
        const std::size_t quote = raw.find('"', i);
        if (quote == std::string_view::npos) {  // not closed
            value.append(raw.substr(i));
            return;
        }
        value.append(raw.substr(i, quote - i));
        if (quote + 1 < raw.size() && raw[quote + 1] == '"') {
            value += '"';
            i = quote + 2;
        } else {
            value.append(raw.substr(quote + 1));
            return;
        }
    }
}

bool EmptyValue(std::string_view raw, bool quoted)
{
    return quoted ? raw == "\"\"" : raw.empty();
}

class TCsvReader {
public:
    TCsvReader(IListInput& input, char separator) : input_(input), separator_(separator), buffer_(kBlock) {}

    // The next record, false at the end of the input. The record's views
    // stay valid until the next call.
    bool Next(TRecord& record)
    {
        for (;;) {
            if (begin_ == end_ && atEnd_) return false;
            if (Scan(record)) return true;
            Refill();
        }
    }

private:
    // Scans the record at begin_; false when the bytes so far cannot tell
    // where it ends.
    bool Scan(TRecord& record)
    {
        const char* const data = buffer_.data();
        std::size_t pos = begin_;
        record.fields.clear();
        record.unclosedQuote = false;
        for (;;) {
            TField field{pos - begin_, 0, false};
            if (pos < end_ && data[pos] == '"') {
                field.quoted = true;
                ++pos;
                for (;;) {
                    const void* quote = std::memchr(data + pos, '"', end_ - pos);
                    if (quote == nullptr) {
                        if (!atEnd_) return false;
                        pos = end_;
                        record.unclosedQuote = true;
                        break;
                    }
                    pos = static_cast<std::size_t>(static_cast<const char*>(quote) - data) + 1;
                    if (pos == end_ && !atEnd_) return false;  // a doubled quote or the closing one
                    if (pos < end_ && data[pos] == '"') {
                        ++pos;
                        continue;
                    }
                    break;
                }
            }
            while (pos < end_) {
                const char c = data[pos];
                if (c == separator_ || c == '\n' || c == '\r') break;
                ++pos;
            }
            field.end = pos - begin_;
            record.fields.push_back(field);
            if (pos == end_) {
                if (!atEnd_) return false;
                return Finish(record, pos, 0);
            }
            if (data[pos] == separator_) {
                ++pos;
                continue;
            }
            if (data[pos] == '\n') return Finish(record, pos, 1);
            if (pos + 1 == end_ && !atEnd_) return false;  // a CR: is an LF next?
            return Finish(record, pos, pos + 1 < end_ && data[pos + 1] == '\n' ? 2 : 1);
        }
    }

    bool Finish(TRecord& record, std::size_t textEnd, std::size_t lineEndSize)
    {
        record.text = std::string_view(buffer_.data() + begin_, textEnd - begin_);
        record.lineEnd = std::string_view(buffer_.data() + textEnd, lineEndSize);
        begin_ = textEnd + lineEndSize;
        return true;
    }

    // Moves the unfinished record to the buffer's start and reads more after
    // it, growing the buffer when the record fills it.
    void Refill()
    {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const std::size_t read = input_.Read(buffer_.data() + end_, buffer_.size() - end_);
        if (read == 0) atEnd_ = true;
        end_ += read;
    }

    IListInput& input_;
    const char separator_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // the current record's start
    std::size_t end_ = 0;    // the end of the bytes read
    bool atEnd_ = false;
};

enum class TColumn { None, Density, Outside, Inside, Wall, Length, Quantity };

struct TColumnName {
    TColumn column;
    std::string_view name;
};

constexpr std::array<TColumnName, 6> kColumnNames{{{TColumn::Density, "density"},
                                                   {TColumn::Outside, "outside"},
                                                   {TColumn::Inside, "inside"},
                                                   {TColumn::Wall, "wall"},
                                                   {TColumn::Length, "length"},
                                                   {TColumn::Quantity, "quantity"}}};

constexpr std::string_view kColumnsNeeded =
    "A list names its columns in its first row: outside, inside or wall, length, "
    "and optionally density and quantity (7850 and 1 when left out).";

// A header field's column: blanks around it, a byte order mark and case do
// not count.
TColumn ColumnOf(std::string name)
{
    if (name.starts_with("\xEF\xBB\xBF")) name.erase(0, 3);
    const std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return TColumn::None;
    name = name.substr(first, name.find_last_not_of(" \t") + 1 - first);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const TColumnName& known : kColumnNames) {
        if (name == known.name) return known.column;
    }
    return TColumn::None;
}

std::string_view NameOf(TColumn column)
{
    for (const TColumnName& known : kColumnNames) {
        if (known.column == column) return known.name;
    }
    return {};
}

// Which field feeds which input, and the section mode, from the header.
struct TLayout {
    std::vector<TColumn> columns;  // one per header field
    TSectionMode mode = TSectionMode::smInsideDia;
};

TLayout ReadHeader(const TRecord& header, char separator)
{
    if (header.unclosedQuote) {
        throw EListError("The header row has a quoted field that is not closed before the end of the list.");
    }
    TLayout layout;
    std::string name;
    std::array<int, kColumnNames.size() + 1> seen{};
    for (const TField& field : header.fields) {
        Unquote(header.Raw(field), field.quoted, name);
        const TColumn column = ColumnOf(name);
        layout.columns.push_back(column);
        if (column == TColumn::None) continue;
        if (++seen[static_cast<std::size_t>(column)] == 2) {
            throw EListError("The header row names the column '" + std::string(NameOf(column)) + "' twice.");
        }
    }
    const auto has = [&](TColumn column) { return seen[static_cast<std::size_t>(column)] > 0; };
    if (has(TColumn::Inside) && has(TColumn::Wall)) {
        throw EListError("The header row names both 'inside' and 'wall'; a list gives one of them.");
    }
    std::vector<std::string_view> missing;
    if (!has(TColumn::Outside)) missing.push_back("'outside'");
    if (!has(TColumn::Inside) && !has(TColumn::Wall)) missing.push_back("'inside' or 'wall'");
    if (!has(TColumn::Length)) missing.push_back("'length'");
    if (!missing.empty()) {
        std::string message = "The header row has no ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            if (i > 0) message += i + 1 == missing.size() ? " and no " : ", no ";
            message += missing[i];
        }
        message += missing.size() == 1 ? " column. " : " columns. ";
        message += kColumnsNeeded;
        const char other = separator == ',' ? ';' : ',';
        if (header.fields.size() == 1 && header.text.find(other) != std::string_view::npos) {
            message += std::string(" Its fields are read as separated by '") + separator + "'; for a list separated by '" +
                       other + "', give --decimal-separator '" + (other == ';' ? ',' : '.') + "'.";
        }
        throw EListError(message);
    }
    if (has(TColumn::Wall)) layout.mode = TSectionMode::smThickness;
    return layout;
}

// RFC 4180: a field holding the separator, a quote or a line break is
// quoted, its quotes doubled.
void AppendField(std::string& out, std::string_view value, char separator)
{
    const bool quote = value.find_first_of(std::string_view("\"\r\n")) != std::string_view::npos ||
                       value.find(separator) != std::string_view::npos;
    if (!quote) {
        out.append(value);
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The total's error field: how many rows the sum leaves out, and whether
// the sum overflowed.
std::string TotalNote(const TListTotal& total)
{
    std::string note;
    if (total.overflow) note = ErrorBoxText(EOverflow().what());
    if (total.leftOut > 0) {
        if (!note.empty()) note += ' ';
        note += std::to_string(total.leftOut) + " of " + std::to_string(total.rows) +
                (total.leftOut == 1 ? " rows has an error and is left out." : " rows have errors and are left out.");
    }
    return note;
}

// Weighs one row after another and writes each, then the total; the
// output is handed on in blocks of kOutputBlock bytes.
class TListWeigher {
public:
    TListWeigher(IListOutput& output, const TRecord& header, char32_t decimalSeparator)
        : output_(output),
          separator_(ListSeparator(decimalSeparator)),
          layout_(ReadHeader(header, separator_)),
          lineEnd_(header.lineEnd.empty() ? std::string_view("\n") : header.lineEnd),
          inputs_{"7850", "", "", "", "1", decimalSeparator}
    {
        out_.reserve(2 * kOutputBlock);
        out_.append(header.text);
        out_ += separator_;
        out_ += "weight";
        out_ += separator_;
        out_ += "error";
        out_.append(lineEnd_);
    }

    void Row(const TRecord& record)
    {
        ++row_;
        const std::vector<TField>& fields = record.fields;
        const std::string_view lineEnd = record.lineEnd.empty() ? std::string_view(lineEnd_) : record.lineEnd;
        if (!record.unclosedQuote && std::all_of(fields.begin(), fields.end(), [&](const TField& field) {
                return EmptyValue(record.Raw(field), field.quoted);
            })) {
            out_.append(record.text);
            out_.append(lineEnd);
            FlushIfFull();
            return;
        }
        ++total_.rows;
        const std::size_t width = layout_.columns.size();
        weight_.clear();
        error_.clear();
        if (record.unclosedQuote) {
            error_ = "A quoted field is not closed before the end of the list.";
        } else if (fields.size() != width) {
            error_ = "The row has " + std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                     "; the header has " + std::to_string(width) + ".";
        } else {
            Weigh(record);
        }

        // The row's own text up to the header's last column, padded with
        // empty fields when it has fewer; weight and error; then any fields
        // beyond the header's. A quoted field left open is closed, so that
        // the lines after it stay lines of their own.
        std::string_view text = record.text;
        if (record.unclosedQuote) {
            closed_.assign(text.substr(0, fields.back().begin));
            Unquote(record.Raw(fields.back()), true, value_);
            AppendField(closed_, value_, separator_);
            text = closed_;
        }
        std::string_view rest;
        if (fields.size() > width) {
            rest = text.substr(fields[width - 1].end);
            text = text.substr(0, fields[width - 1].end);
        }
        out_.append(text);
        if (fields.size() < width) out_.append(width - fields.size(), separator_);
        out_ += separator_;
        out_.append(weight_);
        out_ += separator_;
        AppendField(out_, error_, separator_);
        out_.append(rest);
        out_.append(lineEnd);
        if (!error_.empty()) {
            ++total_.leftOut;
            output_.BadRow(row_, error_);
        }
        FlushIfFull();
    }

    // "Total" in the first column, the sum in the weight column, and how
    // many rows it leaves out in the error column.
    TListTotal Total()
    {
        total_.weight = total_.rows > total_.leftOut ? sum_ : 0.0L;
        out_ += "Total";
        out_.append(layout_.columns.size() - 1, separator_);
        out_ += separator_;
        if (!total_.overflow) out_.append(FormatWeight(total_.weight));
        out_ += separator_;
        AppendField(out_, TotalNote(total_), separator_);
        out_.append(lineEnd_);
        output_.Write(out_);
        out_.clear();
        return total_;
    }

private:
    // The fields the weight needs into the inputs (the others keep their
    // defaults), then the window's Calc.
    void Weigh(const TRecord& record)
    {
        std::string* const target[] = {nullptr,
                                       &inputs_.density,
                                       &inputs_.outsideDiameter,
                                       &inputs_.innerValue,
                                       &inputs_.innerValue,
                                       &inputs_.length,
                                       &inputs_.quantity};
        for (std::size_t i = 0; i < layout_.columns.size(); ++i) {
            if (std::string* const field = target[static_cast<std::size_t>(layout_.columns[i])]) {
                Unquote(record.Raw(record.fields[i]), record.fields[i].quoted, *field);
            }
        }
        try {
            const long double weight = CalcShaftWeight(layout_.mode, inputs_);
            weight_ = FormatWeight(weight);
            if (!total_.overflow) {
                sum_ += weight;
                total_.overflow = std::isinf(sum_);
            }
        } catch (const EConvertError& e) {
            error_ = ErrorBoxText(e.what());
        } catch (const EOverflow& e) {
            error_ = ErrorBoxText(e.what());
        }
    }

    void FlushIfFull()
    {
        if (out_.size() < kOutputBlock) return;
        output_.Write(out_);
        out_.clear();
    }

    IListOutput& output_;
    const char separator_;
    const TLayout layout_;
    const std::string lineEnd_;  // the header's; for a last row without one
    TWeightInputs inputs_;       // reused from row to row
    TListTotal total_;
    long double sum_ = -0.0L;    // adding to -0 changes nothing, not even a -0
    std::size_t row_ = 1;        // the header is row 1
    std::string out_;
    std::string weight_;
    std::string error_;
    std::string closed_;
    std::string value_;
};

}  // namespace

char ListSeparator(char32_t decimalSeparator)
{
    return decimalSeparator == U',' ? ';' : ',';
}

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

TListTotal WeighList(IListInput& input, IListOutput& output, char32_t decimalSeparator)
{
    TCsvReader reader(input, ListSeparator(decimalSeparator));
    TRecord record;
    if (!reader.Next(record)) throw EListError("The list is empty. " + std::string(kColumnsNeeded));
    TListWeigher weigher(output, record, decimalSeparator);
    while (reader.Next(record)) weigher.Row(record);
    return weigher.Total();
}
