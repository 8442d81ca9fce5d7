// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "compressed_bodies.h"

#include <algorithm>
#include <array>
#include <brotli/encode.h>
#include <cstdint>
#include <stdexcept>
#include <zstd.h>

// Input pointers to const, so that the bytes need no cast to be read.
#define ZLIB_CONST
#include <zlib.h>

namespace support {
namespace {

// zlib picks the wrapping from the window bits: 15 for the zlib format, 16 more for gzip, negative
// for none.
int windowBits(Wrapping wrapping) {
    switch (wrapping) {
    case Wrapping::gzip:
        return 16 + MAX_WBITS;
    case Wrapping::zlib:
        return MAX_WBITS;
    case Wrapping::raw:
        return -MAX_WBITS;
    }
    // Reached only when the value is none of the three enumerators, so that every path returns
    // something.
    return MAX_WBITS;
}

// One deflate stream, fed in pieces; what comes out is appended to `output`.
class Deflater {
public:
    // The zeroed stream_ leaves zlib's allocator pointers null, which selects its own allocators;
    // 9 is the highest memory level.
    explicit Deflater(Wrapping wrapping) {
        if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits(wrapping), 9,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::runtime_error("deflateInit2 failed");
        }
    }
    // Also releases a stream that was flushed but never finished, as flushedPrefix() leaves it;
    // the error zlib reports for that is ignored.
    ~Deflater() { deflateEnd(&stream_); }
    // zlib's internal state points back to its z_stream and is freed by the destructor, so a copy
    // would break both objects.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // zlib may hold these bytes back, so output_ can stay empty until flush() or finish().
    void add(std::string_view bytes) { run(bytes, Z_NO_FLUSH); }
    // What has come out so far, with all of the bytes added: the stream goes on.
    std::string flush() {
        run({}, Z_SYNC_FLUSH);
        return std::move(output_);
    }
    std::string finish() {
        run({}, Z_FINISH);
        return std::move(output_);
    }

private:
    void run(std::string_view bytes, int flush) {
        stream_.next_in = reinterpret_cast<const Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        std::array<char, 16384> buffer{};
        int result = Z_OK;
        // A full buffer means more output may be pending, so the loop goes round again; Z_FINISH
        // has to be repeated until zlib reports the end of the stream.
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream_.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream_, flush);
            // Z_BUF_ERROR is let through: it only says that nothing was left to do, as when the
            // round before filled the buffer exactly.
            if (result == Z_STREAM_ERROR) {
                throw std::runtime_error("deflate failed");
            }
            output_.append(buffer.data(), buffer.size() - stream_.avail_out);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    z_stream stream_{};
    std::string output_;
};

} // namespace

std::string compressed(std::string_view bytes, Wrapping wrapping) {
    Deflater deflater(wrapping);
    deflater.add(bytes);
    return deflater.finish();
}

std::string flushedPrefix(std::string_view bytes, std::size_t length, Wrapping wrapping) {
    Deflater deflater(wrapping);
    deflater.add(bytes.substr(0, length));
    return deflater.flush();
}

std::string compressedZeros(std::size_t count, Wrapping wrapping) {
    const std::string zeros(std::size_t{1} << 16, '\0');
    Deflater deflater(wrapping);
    // A count of 150000 goes in as 65536, 65536 and 18928 bytes. For 0 the loop is skipped and
    // finish() still makes a complete, empty stream.
    for (std::size_t left = count; left > 0;) {
        const std::size_t piece = std::min(left, zeros.size());
        deflater.add(std::string_view(zeros).substr(0, piece));
        left -= piece;
    }
    return deflater.finish();
}

std::string brotliCompressed(std::string_view bytes) {
    std::string output(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    // Holds the capacity going in and the encoded length coming out.
    std::size_t size = output.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<std::uint8_t*>(output.data())) == BROTLI_FALSE) {
        throw std::runtime_error("BrotliEncoderCompress failed");
    }
    output.resize(size);
    return output;
}

std::string zstdCompressed(std::string_view bytes) {
    std::string output(ZSTD_compressBound(bytes.size()), '\0');
    // The result is either a length or an error code in the same type, so it must be tested before
    // the resize.
    const std::size_t size = ZSTD_compress(output.data(), output.size(), bytes.data(), bytes.size(), 19);
    if (ZSTD_isError(size) != 0) {
        throw std::runtime_error("ZSTD_compress failed");
    }
    output.resize(size);
    return output;
}

} // namespace support
