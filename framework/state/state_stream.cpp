/*
 * Carries a document through byte streams in two forms. The length-prefixed pair sends eight
 * length bytes and then the text, both through helpers that repeat a call until every byte has
 * moved. The seekable pair has no prefix: reading measures the rest of the stream by seeking, and
 * writing loops over partial writes. A failed read gives an empty optional, never a partial text.
 */
#include "framework/state/state_stream.h"

#include <algorithm>
#include <limits>
#include <new>

namespace pv {

namespace {

bool write_all(const char* data, uint64_t size, const StreamWriteCall& write) {
    uint64_t done = 0;
    while (done < size) {
        const uint64_t left = size - done;
        const int64_t n = write(data + done, left);
        // Zero would loop forever, and a count above what was asked would push done past size and
        // make the next subtraction wrap.
        if (n <= 0 || static_cast<uint64_t>(n) > left)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool read_exact(char* data, uint64_t size, const StreamReadCall& read) {
    uint64_t done = 0;
    while (done < size) {
        const uint64_t left = size - done;
        const int64_t n = read(data + done, left);
        if (n <= 0 || static_cast<uint64_t>(n) > left)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

} // namespace

bool write_length_prefixed(std::string_view document, const StreamWriteCall& write) {
    const uint64_t length = document.size();
    char prefix[8];
    for (int i = 0; i < 8; ++i)
        prefix[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return write_all(prefix, sizeof prefix, write) &&
           write_all(document.data(), document.size(), write);
}

std::optional<std::string> read_length_prefixed(const StreamReadCall& read) noexcept {
    try {
        unsigned char prefix[8];
        if (!read_exact(reinterpret_cast<char*>(prefix), sizeof prefix, read))
            return std::nullopt;
        uint64_t length = 0;
        // Starts from the last byte, the highest, so each shift makes room for the next lower one.
        for (int i = 7; i >= 0; --i)
            length = (length << 8) | prefix[i];

        std::string text;
        if (length > text.max_size())
            return std::nullopt;
        // Grow (doubling) as bytes arrive rather than trusting the length with one allocation.
        constexpr uint64_t FIRST = 1 << 16;
        while (text.size() < length) {
            const uint64_t have = text.size();
            // For 200000 bytes the buffer grows to 65536, then 131072, then 200000; the min keeps
            // the last step from reading beyond the document.
            const uint64_t next = std::min(length, std::max(FIRST, 2 * have));
            text.resize(next);
            if (!read_exact(text.data() + have, next - have, read))
                return std::nullopt;
        }
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> read_rest_of_stream(SeekableStream& stream) noexcept {
    try {
        int64_t position = 0;
        int64_t end = 0;
        int64_t back = 0;
        if (!stream.tell(position) || !stream.seek(0, SeekableStream::SeekFrom::End, end) ||
            !stream.seek(position, SeekableStream::SeekFrom::Set, back))
            return std::nullopt;
        // A host may report any two positions; their difference must not overflow.
        int64_t remaining = 0;
        // The read call takes a signed 32-bit size, so a longer rest cannot be asked for in one
        // go.
        if (__builtin_sub_overflow(end, position, &remaining) || remaining < 0 ||
            remaining > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        const auto rest = static_cast<int32_t>(remaining);
        std::string text(static_cast<size_t>(rest), '\0');
        int32_t count = 0;
        stream.read(text.data(), rest, count);
        if (count != rest)
            return std::nullopt;
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

bool write_whole_document(SeekableStream& stream, std::string_view document) {
    size_t done = 0;
    while (done < document.size()) {
        const auto chunk = static_cast<int32_t>(
            std::min<size_t>(document.size() - done, std::numeric_limits<int32_t>::max()));
        int32_t written = 0;
        if (!stream.write(document.data() + done, chunk, written) || written <= 0 ||
            written > chunk)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace pv
