// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "coding_decoders.h"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <cstdint>
#include <limits>
#include <string>
#include <zstd.h>

// Input pointers to const, so that the bytes need no cast to be read.
#define ZLIB_CONST
#include <zlib.h>

namespace device {
namespace {

// Output is handed on a piece at a time, so that a stream that unpacks far past what the caller takes
// is stopped one piece after that.
constexpr std::size_t pieceSize = 16384;

// RFC 1950's header: method 8 (deflate), a window of at most 32 KiB, and a check that makes the two
// bytes a multiple of 31. A bare deflate stream starts so only with padding bits set, which encoders
// leave clear.
bool isZlibHeader(unsigned char method, unsigned char flags) {
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && ((method << 8) | flags) % 31 == 0;
}

// zlib's inflate over gzip (RFC 1952) or deflate, which servers send in the zlib format (RFC 1950) as
// HTTP means it, or bare as some do; browsers take both, and so does the panel.
//
// A gzip body is a series of members, and the panel reads them all, as gzip itself does. Browsers
// (Chromium, Firefox) stop at the end of the first member's data and drop the rest, which would read
// the document in a body of two members as a shorter one. What follows the last member, bytes that do
// not open another, is ignored, as browsers ignore what follows the first. Unlike them the panel checks
// each member's trailer (CRC-32 and length): a member that did not reach it did not end. What follows
// the end of a deflate stream is ignored too.
class InflateDecoder final : public CodingDecoder {
public:
    explicit InflateDecoder(Coding coding)
        : gzip_(coding == Coding::gzip) {}
    ~InflateDecoder() override {
        if (initialised_) {
            inflateEnd(&stream_);
        }
    }
    InflateDecoder(const InflateDecoder&) = delete;
    InflateDecoder& operator=(const InflateDecoder&) = delete;

    bool decode(std::string_view bytes, const DecodedPiece& output) override {
        while (!bytes.empty() && !ignoring_) {
            if (running_) {
                if (!inflateAll(bytes, output)) {
                    return false;
                }
                continue;
            }
            // A stream's first two bytes are held until both are in, whichever pieces they came in.
            const std::size_t taken = std::min(bytes.size(), 2 - opening_.size());
            opening_.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (opening_.size() == 2 && !begin(output)) {
                return false;
            }
        }
        return true;
    }
    [[nodiscard]] bool ended() const override { return ended_; }

private:
    // Starts the stream whose first two bytes are in opening_, or ignores the rest of the body.
    bool begin(const DecodedPiece& output) {
        const auto first = static_cast<unsigned char>(opening_[0]);
        const auto second = static_cast<unsigned char>(opening_[1]);
        const bool opensMember = first == 0x1F && second == 0x8B;
        if (ended_ && !(gzip_ && opensMember)) {
            ignoring_ = true;
            return true;
        }
        if (gzip_ && !opensMember) {
            return false;
        }
        const int windowBits =
            gzip_ ? 16 + MAX_WBITS : (isZlibHeader(first, second) ? MAX_WBITS : -MAX_WBITS);
        if (!initialised_) {
            initialised_ = inflateInit2(&stream_, windowBits) == Z_OK;
        } else if (inflateReset(&stream_) != Z_OK) {
            return false;
        }
        running_ = initialised_;
        ended_ = false;
        std::string_view opening = opening_;
        const bool decoded = running_ && inflateAll(opening, output);
        opening_.clear();
        return decoded;
    }

    // Inflates bytes up to the stream's end, and leaves in `bytes` what follows it.
    bool inflateAll(std::string_view& bytes, const DecodedPiece& output) {
        std::array<char, pieceSize> piece{};
        while (running_) {
            const std::size_t offered = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
            stream_.next_in = reinterpret_cast<const Bytef*>(bytes.data());
            stream_.avail_in = static_cast<uInt>(offered);
            stream_.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream_.avail_out = static_cast<uInt>(piece.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                return false;
            }
            bytes.remove_prefix(offered - stream_.avail_in);
            const std::size_t produced = piece.size() - stream_.avail_out;
            if (produced > 0 && !output(std::string_view(piece.data(), produced))) {
                return false;
            }
            ended_ = result == Z_STREAM_END;
            running_ = !ended_;
            // Room left in the piece: inflate has taken all it was offered and given all it had.
            if (bytes.empty() && produced < piece.size()) {
                break;
            }
        }
        return true;
    }

    z_stream stream_{};
    bool gzip_;
    bool initialised_ = false;
    bool running_ = false;  // inside a stream, past its first two bytes
    bool ended_ = false;    // the last stream begun has ended
    bool ignoring_ = false; // what is left of the body follows the end
    std::string opening_;   // a stream's first two bytes, until both are in
};

struct BrotliStateDeleter {
    void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};
using BrotliState = std::unique_ptr<BrotliDecoderState, BrotliStateDeleter>;

// br (RFC 7932), which marks its own last block. What follows it is ignored, as after a gzip stream.
class BrotliDecoder final : public CodingDecoder {
public:
    explicit BrotliDecoder(BrotliState state)
        : state_(std::move(state)) {}

    bool decode(std::string_view bytes, const DecodedPiece& output) override {
        std::size_t availableIn = bytes.size();
        const auto* nextIn = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::array<char, pieceSize> piece{};
        while (!ended_) {
            std::size_t availableOut = piece.size();
            auto* nextOut = reinterpret_cast<std::uint8_t*>(piece.data());
            const BrotliDecoderResult result = BrotliDecoderDecompressStream(
                state_.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            if (result == BROTLI_DECODER_RESULT_ERROR) {
                return false;
            }
            const std::size_t produced = piece.size() - availableOut;
            if (produced > 0 && !output(std::string_view(piece.data(), produced))) {
                return false;
            }
            ended_ = result == BROTLI_DECODER_RESULT_SUCCESS;
            if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
                break;
            }
        }
        return true;
    }
    [[nodiscard]] bool ended() const override { return ended_; }

private:
    BrotliState state_;
    bool ended_ = false;
};

struct ZstdContextDeleter {
    void operator()(ZSTD_DCtx* context) const noexcept { ZSTD_freeDCtx(context); }
};
using ZstdContext = std::unique_ptr<ZSTD_DCtx, ZstdContextDeleter>;

// Whether a zstd frame opens with these four bytes: RFC 8878's magic number, or a skippable frame's.
// The zstd coding is that format; libzstd also reads the ones before it, which no server sends so.
bool isZstdFrameStart(std::string_view start) {
    return start == "\x28\xB5\x2F\xFD" ||
           ((static_cast<unsigned char>(start[0]) & 0xF0) == 0x50 && start.substr(1) == "\x2A\x4D\x18");
}

// zstd (RFC 8878): frames one after another, as the format has them and browsers read them, so the
// body ends where a frame ends. Bytes that are no frame break it.
class ZstdDecoder final : public CodingDecoder {
public:
    explicit ZstdDecoder(ZstdContext context)
        : context_(std::move(context)) {}

    bool decode(std::string_view bytes, const DecodedPiece& output) override {
        while (!bytes.empty()) {
            if (!inFrame_) {
                // A frame's first four bytes are held until all are in, whichever pieces they came in.
                const std::size_t taken = std::min(bytes.size(), 4 - frameStart_.size());
                frameStart_.append(bytes.substr(0, taken));
                bytes.remove_prefix(taken);
                if (frameStart_.size() < 4) {
                    return true;
                }
                if (!isZstdFrameStart(frameStart_)) {
                    return false;
                }
                inFrame_ = true;
                std::string_view start = frameStart_;
                const bool decoded = decodeFrame(start, output);
                frameStart_.clear();
                if (!decoded) {
                    return false;
                }
            } else if (!decodeFrame(bytes, output)) {
                return false;
            }
        }
        return true;
    }
    [[nodiscard]] bool ended() const override { return framesEnded_ > 0 && !inFrame_ && frameStart_.empty(); }

private:
    // Decodes bytes up to the end of the frame, and leaves in `bytes` what follows it.
    bool decodeFrame(std::string_view& bytes, const DecodedPiece& output) {
        std::array<char, pieceSize> piece{};
        ZSTD_inBuffer input{bytes.data(), bytes.size(), 0};
        ZSTD_outBuffer out{};
        do {
            out = ZSTD_outBuffer{piece.data(), piece.size(), 0};
            const std::size_t result = ZSTD_decompressStream(context_.get(), &out, &input);
            if (ZSTD_isError(result) != 0) {
                return false;
            }
            if (out.pos > 0 && !output(std::string_view(piece.data(), out.pos))) {
                return false;
            }
            // 0: the frame is decoded and all of it handed on; the decoder stops there.
            if (result == 0) {
                inFrame_ = false;
                ++framesEnded_;
            }
        } while (inFrame_ && (input.pos < input.size || out.pos == out.size));
        bytes.remove_prefix(input.pos);
        return true;
    }

    ZstdContext context_;
    bool inFrame_ = false;
    std::size_t framesEnded_ = 0;
    std::string frameStart_; // a frame's first four bytes, until all are in
};

// The window RFC 8878 asks decoders to allow at least, and the most Chromium allows: 8 MiB. A frame
// that asks for more cannot make the decoder hold more than that.
constexpr int zstdWindowLogMax = 23;

} // namespace

std::unique_ptr<CodingDecoder> makeDecoder(Coding coding) {
    switch (coding) {
    case Coding::gzip:
    case Coding::deflate:
        return std::make_unique<InflateDecoder>(coding);
    case Coding::brotli: {
        BrotliState state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
        return state ? std::make_unique<BrotliDecoder>(std::move(state)) : nullptr;
    }
    case Coding::zstd: {
        ZstdContext context(ZSTD_createDCtx());
        if (!context ||
            ZSTD_isError(ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, zstdWindowLogMax)) != 0) {
            return nullptr;
        }
        return std::make_unique<ZstdDecoder>(std::move(context));
    }
    }
    return nullptr;
}

} // namespace device
