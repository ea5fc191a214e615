// Moving documents through CLAP-style and VST3-style streams.
#include "framework/state/state_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace pv {
namespace {

// A host stream that moves at most `per_call` bytes per call and stops (answers `stop_answer`)
// once `limit` bytes have moved.
struct ChunkedStream {
    // Bytes written so far or bytes to be read. It comes first so that `ChunkedStream in{text}`
    // can set it alone and leave the other fields at their defaults.
    std::string data;
    size_t pos = 0;
    size_t per_call = 3;
    size_t limit = std::numeric_limits<size_t>::max();
    // Answered instead of a byte count once nothing more may move: 0 stands for the end of the
    // stream, a negative value for a failure.
    int64_t stop_answer = 0;
    int calls = 0;

    StreamWriteCall writer() {
        return [this](const void* p, uint64_t n) -> int64_t {
            ++calls;
            // The inner min keeps the unsigned subtraction from wrapping once data has reached the
            // limit. With limit 5 and 3 bytes per call, the calls take 3 bytes, then 2, then get
            // stop_answer.
            const size_t k =
                std::min<uint64_t>({n, per_call, limit - std::min(limit, data.size())});
            if (k == 0)
                return stop_answer;
            data.append(static_cast<const char*>(p), k);
            return static_cast<int64_t>(k);
        };
    }
    StreamReadCall reader() {
        return [this](void* p, uint64_t n) -> int64_t {
            ++calls;
            // The readable end is the limit or the end of data, whichever comes first, so a test
            // can cut a stream short without shortening its data.
            const size_t end = std::min(limit, data.size());
            const size_t k = std::min<uint64_t>({n, per_call, end - std::min(end, pos)});
            if (k == 0)
                return stop_answer;
            std::memcpy(p, data.data() + pos, k);
            pos += k;
            return static_cast<int64_t>(k);
        };
    }
};

// Builds the expected framing independently of the code under test: 8 length bytes, lowest first,
// then the text. The length is a parameter of its own so that a test can claim one that does not
// match the document. For the 25 bytes of DOC the prefix is 0x19 followed by seven zero bytes.
std::string prefixed(std::string_view doc, uint64_t length) {
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += static_cast<char>((length >> (8 * i)) & 0xFF);
    return s + std::string(doc);
}

const std::string DOC = R"({"params":{},"fields":{}})";

TEST(ClapFraming, ThreeBytesPerCallBothWays) {
    ChunkedStream out;
    ASSERT_TRUE(write_length_prefixed(DOC, out.writer()));
    EXPECT_EQ(out.data, prefixed(DOC, DOC.size()));
    // Prefix and document go out separately, each count rounded up: 8 bytes take 3 calls and 25
    // bytes take 9, so 12 in all. Writing the 33 bytes as one block would take 11 and fail here.
    EXPECT_EQ(out.calls, static_cast<int>((8 + 2) / 3 + (DOC.size() + 2) / 3));

    // The extra text shows that the length in the prefix, not the end of the stream, decides where
    // reading stops.
    ChunkedStream in{out.data + "trailing"};
    const auto back = read_length_prefixed(in.reader());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, DOC);
    EXPECT_EQ(in.pos, 8 + DOC.size()); // nothing after the document is read
}

TEST(ClapFraming, FailedOrShortWrites) {
    // Stops before the first byte, inside the prefix, exactly between prefix and document, and 4
    // bytes into the document. Both an answer of 0 and a negative one must end the write as a
    // failure.
    for (size_t limit : {0u, 5u, 8u, 12u}) {
        for (int64_t answer : {0, -1}) {
            ChunkedStream out;
            out.limit = limit;
            out.stop_answer = answer;
            EXPECT_FALSE(write_length_prefixed(DOC, out.writer())) << limit;
            EXPECT_EQ(out.data, prefixed(DOC, DOC.size()).substr(0, limit)); // stays written
        }
    }
    // A stream claiming more than it was given.
    EXPECT_FALSE(write_length_prefixed(
        DOC, [](const void*, uint64_t n) { return static_cast<int64_t>(n + 1); }));
}

TEST(ClapFraming, ReadsThatCannotGiveTheDocument) {
    const std::string good = prefixed(DOC, DOC.size());
    // The stream ends (or fails) inside the prefix or before L document bytes.
    for (size_t limit :
         {size_t{0}, size_t{3}, size_t{7}, size_t{8}, size_t{9}, 8 + DOC.size() - 1}) {
        for (int64_t answer : {0, -1}) {
            ChunkedStream in{good};
            in.limit = limit;
            in.stop_answer = answer;
            EXPECT_FALSE(read_length_prefixed(in.reader()).has_value()) << limit;
        }
    }
    // Lengths no stream of this size can back, up to 2^64 - 1: refused without a huge allocation.
    for (uint64_t length : {uint64_t{1} << 40, uint64_t{1} << 63, ~uint64_t{0}}) {
        ChunkedStream in{prefixed(DOC, length)};
        // Large enough for the stream to hand over everything it holds in one call, so the missing
        // bytes show up at once.
        in.per_call = 1 << 16;
        EXPECT_FALSE(read_length_prefixed(in.reader()).has_value()) << length;
    }
    // A zero length gives the empty text (which no reader accepts as a document).
    ChunkedStream empty{prefixed("", 0)};
    EXPECT_EQ(read_length_prefixed(empty.reader()), std::optional<std::string>(""));
    // A stream answering more than asked for.
    EXPECT_FALSE(read_length_prefixed([](void*, uint64_t n) {
                     return static_cast<int64_t>(n + 1);
                 }).has_value());
}

// An in-memory IBStream with switchable failures.
struct MemoryStream final : SeekableStream {
    std::string data;
    int64_t pos = 0;
    bool fail_tell = false, fail_seek_end = false, fail_seek_set = false;
    // Any negative value means that the real end is reported.
    int64_t fake_end = -1;            // end position to report instead of the real one
    std::optional<int64_t> fake_tell; // position to report instead of the real one
    int32_t read_shortfall = 0;       // bytes the read call leaves out
    int32_t write_per_call = std::numeric_limits<int32_t>::max();
    bool write_answer = true;
    int write_calls = 0;

    bool tell(int64_t& p) override {
        p = fake_tell.value_or(pos);
        return !fail_tell;
    }
    bool seek(int64_t offset, SeekFrom from, int64_t& np) override {
        if (from == SeekFrom::End) {
            if (fail_seek_end)
                return false;
            // Seeking to the end really moves the position, as in a host stream, so a caller that
            // measures the length this way has to seek back before it reads.
            pos = fake_end >= 0 ? fake_end : static_cast<int64_t>(data.size()) + offset;
        } else {
            if (fail_seek_set)
                return false;
            pos = offset;
        }
        np = pos;
        return true;
    }
    bool read(void* p, int32_t size, int32_t& count) override {
        const int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(data.size()) - pos);
        // The shortfall is taken off after clamping to the available bytes, so count can become
        // negative; the copy and the position below therefore use at least 0.
        count = static_cast<int32_t>(std::min<int64_t>(size, avail)) - read_shortfall;
        std::memcpy(p, data.data() + pos, std::max(count, 0));
        pos += std::max(count, 0);
        // A false answer beside a correct count makes the successful reads below prove that the
        // count alone decides.
        return false; // the answer is not looked at
    }
    bool write(const void* p, int32_t size, int32_t& count) override {
        ++write_calls;
        // A negative write_per_call is reported as it stands, while the append below stores
        // nothing for it.
        count = std::min(size, write_per_call);
        data.append(static_cast<const char*>(p), std::max(count, 0));
        return write_answer;
    }
};

TEST(Vst3Framing, ReadsFromThePositionToTheEnd) {
    MemoryStream s;
    s.data = "host data|" + DOC;
    // "host data|" is 10 bytes long, so the position is on the first byte of DOC and the host's
    // own data must stay out of the result.
    s.pos = 10;
    EXPECT_EQ(read_rest_of_stream(s), std::optional<std::string>(DOC));

    // Nothing left to read is a success with an empty text, unlike the refusals in the next test.
    s.pos = static_cast<int64_t>(s.data.size());
    EXPECT_EQ(read_rest_of_stream(s), std::optional<std::string>(""));
}

TEST(Vst3Framing, RefusedReads) {
    // Applies one failure to an otherwise readable stream, so each refusal can be traced to that
    // change alone.
    const auto refused = [](auto tweak) {
        MemoryStream s;
        s.data = DOC;
        tweak(s);
        return !read_rest_of_stream(s).has_value();
    };
    EXPECT_TRUE(refused([](MemoryStream& s) { s.fail_tell = true; }));
    EXPECT_TRUE(refused([](MemoryStream& s) { s.fail_seek_end = true; }));
    EXPECT_TRUE(refused([](MemoryStream& s) { s.fail_seek_set = true; }));
    // The read delivers 24 of the 25 bytes; a truncated document must not be returned.
    EXPECT_TRUE(refused([](MemoryStream& s) { s.read_shortfall = 1; }));
    // The end lies before the current position, which would make the remaining length -3.
    EXPECT_TRUE(refused([](MemoryStream& s) { s.pos = 5, s.fake_end = 2; }));
    // One more than the largest int32, the type in which read takes its size.
    EXPECT_TRUE(refused([](MemoryStream& s) { s.fake_end = int64_t{1} << 31; }));
    // Positions whose difference overflows 64 bits.
    EXPECT_TRUE(refused([](MemoryStream& s) {
        // The distance would be 10 + 2^63, more than int64 can hold, so the subtraction itself has
        // to be guarded.
        s.fake_tell = std::numeric_limits<int64_t>::min();
        s.fake_end = 10;
    }));
}

TEST(Vst3Framing, WritesTheWholeDocumentOrFails) {
    MemoryStream whole;
    ASSERT_TRUE(write_whole_document(whole, DOC));
    EXPECT_EQ(whole.data, DOC);
    EXPECT_EQ(whole.write_calls, 1);

    MemoryStream partial;
    // Accepting 4 bytes at a time is no error: the writer has to go on from where the last call
    // stopped, 7 calls for 25 bytes.
    partial.write_per_call = 4;
    ASSERT_TRUE(write_whole_document(partial, DOC));
    EXPECT_EQ(partial.data, DOC);

    MemoryStream refused;
    // The stream still stores all bytes and reports the full count, so only the false answer can
    // cause the failure.
    refused.write_answer = false;
    EXPECT_FALSE(write_whole_document(refused, DOC));

    MemoryStream stuck;
    // A true answer with no bytes taken must end the write, since repeating the call would loop
    // for ever.
    stuck.write_per_call = 0;
    EXPECT_FALSE(write_whole_document(stuck, DOC));

    MemoryStream negative;
    // A negative count must not be added to the offset, which would step back before the data.
    negative.write_per_call = -1;
    EXPECT_FALSE(write_whole_document(negative, DOC));
}

} // namespace
} // namespace pv
