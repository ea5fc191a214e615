#pragma once
// Moving a state document through the hosts' byte streams. CLAP streams carry the document behind
// its length (unsigned 64-bit little-endian) and may move fewer bytes per call than asked; VST3
// streams carry the bare document, read from the current position to the end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// One call of a CLAP stream: moves at most `size` bytes and answers how many, 0 or less to stop.
using StreamWriteCall = std::function<int64_t(const void* data, uint64_t size)>;
using StreamReadCall = std::function<int64_t(void* data, uint64_t size)>;

// Writes the 8 length bytes, then the document, each continued after partial writes. False when
// a call answers 0 or less (what was written stays in the stream) or more than it was given.
bool write_length_prefixed(std::string_view document, const StreamWriteCall& write);

// Reads the 8 length bytes, then exactly that many bytes and nothing after them. Nothing when a
// call answers 0 or less before they are all in, answers more than asked, or the length cannot be
// held in memory. The buffer grows with the bytes that actually arrive, so a huge length from a
// short stream costs nothing.
std::optional<std::string> read_length_prefixed(const StreamReadCall& read) noexcept;

// The calls of a VST3 IBStream that the state needs; the wrapper forwards them. Each answers true
// for kResultOk.
class SeekableStream {
public:
    enum class SeekFrom { Set, End };
    virtual bool tell(int64_t& position) = 0;
    virtual bool seek(int64_t offset, SeekFrom from, int64_t& new_position) = 0;
    virtual bool read(void* data, int32_t size, int32_t& count_read) = 0;
    virtual bool write(const void* data, int32_t size, int32_t& count_written) = 0;

protected:
    ~SeekableStream() = default;
};

// Tell, seek to the end, seek back, then one read of the rest. Nothing when any of the three
// answers false, the rest is negative or longer than one read can take (2147483647 bytes), or the
// count read differs from it; the read call's own answer is not looked at.
std::optional<std::string> read_rest_of_stream(SeekableStream& stream) noexcept;

// Writes the whole document, continuing after partial writes. False when a write answers false,
// moves nothing, or claims more than it was given: a save that did not reach the stream must not
// be reported as done.
bool write_whole_document(SeekableStream& stream, std::string_view document);

} // namespace pv
