// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "content_decoding.h"

#include "ascii_text.h"
#include "coding_decoders.h"

#include <algorithm>
#include <array>
#include <optional>

namespace device {
namespace {

// libcurl refuses a body with more codings than this, and so does the panel: servers apply one, rarely
// two, and each decoder holds a window of its own.
constexpr std::size_t maxCodings = 5;

struct CodingName {
    std::string_view name;
    std::optional<Coding> coding; // none: identity
};

constexpr std::array codingNames{
    CodingName{"gzip", Coding::gzip},       CodingName{"x-gzip", Coding::gzip},
    CodingName{"deflate", Coding::deflate}, CodingName{"br", Coding::brotli},
    CodingName{"zstd", Coding::zstd},       CodingName{"identity", std::nullopt},
    CodingName{"none", std::nullopt},
};

} // namespace

ContentDecoding::ContentDecoding(std::string_view contentEncoding, std::size_t maxBytes)
    : maxBytes_(maxBytes) {
    std::size_t codings = 0;
    ascii::forEachListElement(contentEncoding, [this, &codings](std::string_view name) {
        const auto known = std::ranges::find_if(codingNames, [name](const CodingName& entry) {
            return ascii::equalsIgnoringCase(entry.name, name);
        });
        if (failed_ || known == codingNames.end() || ++codings > maxCodings) {
            failed_ = true;
            return;
        }
        if (known->coding) {
            std::unique_ptr<CodingDecoder> decoder = makeDecoder(*known->coding);
            if (!decoder) {
                failed_ = true;
                return;
            }
            stages_.insert(stages_.begin(), Stage{std::move(decoder)});
        }
    });
}

ContentDecoding::~ContentDecoding() = default;

bool ContentDecoding::add(std::string_view block) {
    failed_ = failed_ || !pass(0, block);
    return !failed_;
}

bool ContentDecoding::complete() const {
    return !failed_ &&
           std::ranges::all_of(stages_, [](const Stage& stage) { return stage.decoder->ended(); });
}

bool ContentDecoding::pass(std::size_t index, std::string_view bytes) {
    if (index == stages_.size()) {
        if (bytes.size() > maxBytes_ - body_.size()) {
            return false;
        }
        body_.append(bytes);
        return true;
    }
    // An inner stream is held to the cap too: one of empty deflate blocks, small on the wire under br,
    // would unpack to nothing while its decoder ran on past any time limit.
    return stages_[index].decoder->decode(bytes, [this, index](std::string_view piece) {
        std::size_t& produced = stages_[index].produced;
        if (piece.size() > maxBytes_ - produced) {
            return false;
        }
        produced += piece.size();
        return pass(index + 1, piece);
    });
}

} // namespace device
