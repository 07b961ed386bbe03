// A parts list held in memory, read as a file or a pipe hands it over: at
// most piece bytes a read (by default as many as asked for). The text must
// outlive the input. Used by the list tests, its fuzz target and benchmark.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "calc/PartsList.h"

class TListText : public IListInput {
public:
    explicit TListText(std::string_view text, std::size_t piece = std::string_view::npos)
        : text_(text), piece_(piece)
    {
    }

    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t n = std::min({size, piece_, text_.size() - at_});
        std::copy_n(text_.data() + at_, n, buffer);
        at_ += n;
        return n;
    }

private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t at_ = 0;
};
