// A parts list of any bytes, the first byte choosing the decimal separator
// and how many bytes each read gives: read whole and read in pieces, the list
// comes out the same; either it is refused before anything is written, or it
// ends with the total line and reports each row it leaves out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/PartsList.h"
#include "tests/ListText.h"

namespace {

struct TResult : public IListOutput {
    void Write(std::string_view text) override { list += text; }
    void BadRow(std::size_t, std::string_view) override { ++bad; }

    std::string list;
    std::size_t bad = 0;
    bool refused = false;
    TListTotal total;
};

TResult Weigh(std::string_view text, std::size_t piece, char32_t separator)
{
    TListText input(text, piece);
    TResult result;
    try {
        result.total = WeighList(input, result, separator);
    } catch (const EListError&) {
        result.refused = true;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char32_t separator = data[0] & 1 ? U',' : U'.';
    const std::size_t piece = 1 + (data[0] >> 1) % 8;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TResult whole = Weigh(text, text.size() + 1, separator);
    const TResult pieces = Weigh(text, piece, separator);
    if (whole.list != pieces.list || whole.refused != pieces.refused || whole.bad != pieces.bad) std::abort();
    if (whole.refused) {
        if (!whole.list.empty() || whole.bad != 0) std::abort();
        return 0;
    }
    if (whole.bad != whole.total.leftOut || whole.total.leftOut > whole.total.rows) std::abort();
    // the last line, without its line end (the list's own: CR LF, LF or CR)
    std::string_view list = whole.list;
    list.remove_suffix(list.ends_with("\r\n") ? 2 : 1);
    const std::size_t start = list.find_last_of("\r\n");
    if (!list.substr(start == std::string_view::npos ? 0 : start + 1).starts_with("Total")) std::abort();
    return 0;
}
