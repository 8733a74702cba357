#pragma once

#include <QString>

class QFile;

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What ParallelDeflate made of its input.
struct DeflatedData
{
    qint64 size = 0; // bytes written in
    qint64 compressedSize = 0; // bytes of the raw Deflate stream
    quint32 crc32 = 0; // of the bytes written in, as a ZIP entry records it
    QString sha256; // of the bytes written in, 64 lower-case hexadecimal digits
};

// Compresses one stream of bytes into one raw Deflate stream (as a ZIP entry holds it) in a
// file, on several threads, while hashing it. The input is cut into chunks that are
// compressed independently, each primed with the 32 KiB before it so that the ratio stays
// that of a single pass; every chunk but the last ends on a byte boundary without closing the
// stream (a sync flush), so that their concatenation is a single valid Deflate stream any
// inflater reads. The writer of the input runs on its own thread meanwhile; memory stays a
// few chunks per thread whatever the size.
//
// Failures (the output file) are thrown by the next write() or by finish().
class ParallelDeflate
{
public:
    // `path` is created (or truncated) private to the user. `threads` compress; 0 picks a
    // number from the processor count.
    ParallelDeflate(const QString &path, int level, int threads = 0);
    // Stops the threads; the output is then incomplete.
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate &) = delete;
    ParallelDeflate &operator=(const ParallelDeflate &) = delete;

    void write(const char *data, size_t size);
    // Compresses what is left, ends the stream and waits for the file to be complete.
    DeflatedData finish();

    static constexpr size_t kChunk = 512 * 1024;

private:
    struct Chunk;
    void submit(bool last);
    void compressLoop();
    void writeLoop();
    void fail(std::exception_ptr error);

    QString path_;
    int level_;
    std::unique_ptr<QFile> file_; // written by the writer thread only
    std::string pending_;
    std::string dictionary_; // the last 32 KiB before `pending_`

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Chunk>> waiting_; // not yet taken by a compressor
    std::deque<std::shared_ptr<Chunk>> order_; // submitted and not yet written, in order
    std::vector<std::shared_ptr<Chunk>> spare_; // written, their buffers free for reuse
    size_t maxInFlight_ = 0;
    bool stopping_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
    DeflatedData result_;

    std::vector<std::thread> compressors_;
    std::thread writer_;
};
