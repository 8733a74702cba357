/*
 * Compresses a stream of bytes on several threads into one raw Deflate stream in a file. write()
 * gathers chunks, and submit() puts each into two queues: waiting_, from which a free compressor
 * takes it, and order_, whose front the writer thread puts into the file once it is compressed, so
 * the output keeps the order of the input. One mutex and one condition variable serve the queues,
 * the flags and the failure. The caller writes as often as needed and then calls finish() once; an
 * exception in a thread reaches it through submit() or finish().
 */
#include "data/backup/parallel_deflate.h"

#include "data/backup/backup_io.h"
#include "data/files/atomic_file_writer.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Deflate refers back at most 32 KiB, so a longer dictionary would gain nothing.
constexpr size_t kWindow = 32 * 1024;

int compressorCount(int asked)
{
    if (asked > 0)
        return asked;
    // One core reads the data and writes the text; the rest compress. More than a handful
    // buys nothing: the text is then made slower than it is compressed.
    const int cores = int(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when the number is unknown, which still gives one
    // compressor; 4 cores give 2 and 16 give 6.
    return std::clamp(cores - 2, 1, 6);
}

// One raw Deflate compressor, reused chunk after chunk.
class Compressor
{
public:
    explicit Compressor(int level)
    {
        // The negative window bits ask for raw Deflate with a 32 KiB window: a header and trailer
        // around each chunk would break the joined stream.
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            backupLibraryFailed("deflate init failed");
    }
    ~Compressor() { deflateEnd(&stream_); }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    // `input` compressed after `dictionary`, ended by a sync flush or, when `last`, by the
    // end of the stream, into the start of `out`; returns the length written. `out` keeps
    // its size, so that a reused buffer is not cleared again.
    size_t run(const std::string &dictionary, const std::string &input, bool last, std::string &out)
    {
        if (deflateReset(&stream_) != Z_OK)
            backupLibraryFailed("deflate reset failed");
        if (!dictionary.empty()
            && deflateSetDictionary(&stream_, reinterpret_cast<const Bytef *>(dictionary.data()),
                                    uInt(dictionary.size()))
                != Z_OK)
            backupLibraryFailed("deflate dictionary failed");
        // The extra bytes leave room for what the sync flush appends, so one pass of the loop
        // normally does.
        const size_t bound = deflateBound(&stream_, uLong(input.size())) + 16;
        if (out.size() < bound)
            out.resize(bound);
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
        stream_.avail_in = uInt(input.size());
        size_t used = 0;
        // A sync flush ends on a byte boundary without closing the stream, so the next chunk's
        // output can simply follow it in the file.
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            stream_.avail_out = uInt(out.size() - used);
            const int rc = deflate(&stream_, flush);
            used = out.size() - stream_.avail_out;
            if (rc == Z_STREAM_ERROR)
                backupLibraryFailed("deflate failed");
            // Done when all input is in and the flush had room to complete.
            if (stream_.avail_in == 0 && (last ? rc == Z_STREAM_END : stream_.avail_out > 0))
                break;
            // The buffer filled up before the flush was complete; resizing keeps the bytes made so
            // far, and the next pass goes on at `used`.
            out.resize(out.size() * 2);
        }
        return used;
    }

private:
    z_stream stream_ {};
};

} // namespace

// One piece of the text on its way through the threads. Its buffers are used without the lock,
// since one thread at a time works on them; setting `compressed` under the mutex hands it from the
// compressor to the writer. `output` may be longer than its valid part, which `outputSize` gives.
struct ParallelDeflate::Chunk
{
    std::string dictionary;
    std::string input;
    std::string output;
    size_t outputSize = 0;
    quint32 crc = 0;
    bool last = false;
    bool compressed = false;
};

ParallelDeflate::ParallelDeflate(const QString &path, int level, int threads)
    : path_(path)
    , level_(level)
    , file_(std::make_unique<QFile>(path))
{
    const int count = compressorCount(threads);
    // Bounds the memory: with 6 compressors at most 14 chunks are queued or being worked on before
    // submit() waits.
    maxInFlight_ = size_t(count) * 2 + 2;
    pending_.reserve(kChunk);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw workFileError(path_, file_->errorString());
    makePrivate(path_);
    // An exception that leaves a thread's function ends the program, so each loop hands its own to
    // fail().
    auto guarded = [this](void (ParallelDeflate::*loop)()) {
        return [this, loop] {
            try {
                (this->*loop)();
            } catch (...) {
                fail(std::current_exception());
            }
        };
    };
    writer_ = std::thread(guarded(&ParallelDeflate::writeLoop));
    for (int i = 0; i < count; ++i)
        compressors_.emplace_back(guarded(&ParallelDeflate::compressLoop));
}

// Without a finish() before it, chunks still queued are dropped and the file stays incomplete.
ParallelDeflate::~ParallelDeflate()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread &t : compressors_)
        t.join();
    if (writer_.joinable())
        writer_.join();
}

void ParallelDeflate::write(const char *data, size_t size)
{
    while (size > 0) {
        const size_t n = std::min(size, kChunk - pending_.size());
        pending_.append(data, n);
        data += n;
        size -= n;
        if (pending_.size() == kChunk)
            submit(false);
    }
}

DeflatedData ParallelDeflate::finish()
{
    // Sent even when nothing is pending, because only the last chunk closes the Deflate stream; an
    // empty input thus still gives a valid one.
    submit(true);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || failure_; });
    if (failure_)
        std::rethrow_exception(failure_);
    return result_;
}

void ParallelDeflate::submit(bool last)
{
    std::shared_ptr<Chunk> chunk;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!chunk)
        chunk = std::make_shared<Chunk>();
    chunk->last = last;
    chunk->compressed = false;
    // Chunks are compressed independently; the text just before this one lets its matches reach
    // back across the border.
    chunk->dictionary = dictionary_;
    // The next chunk's dictionary: the last 32 KiB before it.
    if (pending_.size() >= kWindow) {
        dictionary_.assign(pending_, pending_.size() - kWindow, kWindow);
    } else {
        // A short chunk keeps part of the older text: 32 KiB kept plus 10 KiB new drops the oldest
        // 10 KiB.
        dictionary_ += pending_;
        if (dictionary_.size() > kWindow)
            dictionary_.erase(0, dictionary_.size() - kWindow);
    }
    // The swap moves the text without copying and brings back a reused chunk's old input, which
    // must be cleared or it would be compressed again.
    chunk->input.swap(pending_);
    pending_.clear();
    pending_.reserve(kChunk);
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return order_.size() < maxInFlight_ || failure_ || stopping_; });
        if (failure_)
            std::rethrow_exception(failure_);
        waiting_.push_back(chunk);
        order_.push_back(chunk);
    }
    changed_.notify_all();
}

void ParallelDeflate::compressLoop()
{
    Compressor compressor(level_);
    for (;;) {
        std::shared_ptr<Chunk> chunk;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !waiting_.empty() || stopping_ || failure_; });
            if (stopping_ || failure_)
                return;
            chunk = waiting_.front();
            waiting_.pop_front();
        }
        // Runs outside the lock; otherwise the compressors would take turns.
        chunk->outputSize = compressor.run(chunk->dictionary, chunk->input, chunk->last, chunk->output);
        chunk->crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(chunk->input.data()),
                                     chunk->input.size()));
        {
            std::lock_guard lock(mutex_);
            chunk->compressed = true;
        }
        changed_.notify_all();
    }
}

void ParallelDeflate::writeLoop()
{
    QFile &file = *file_;
    Sha256 hash;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        std::shared_ptr<Chunk> chunk;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                return (!order_.empty() && order_.front()->compressed) || stopping_ || failure_;
            });
            if (stopping_ || failure_)
                return;
            chunk = order_.front();
        }
        // SHA-256 cannot be joined from parts as the CRC can, so it is computed here, over the
        // chunks in order.
        hash.add(chunk->input.data(), qsizetype(chunk->input.size()));
        if (!writeCompletely(
                file, QByteArrayView(chunk->output.data(), qsizetype(chunk->outputSize))))
            throw workFileError(path_, file.errorString());
        // Gives the CRC of the text so far followed by this chunk, from the two CRCs and the
        // chunk's length alone.
        crc = crc32_combine(crc, chunk->crc, z_off_t(chunk->input.size()));
        result_.size += qint64(chunk->input.size());
        result_.compressedSize += qint64(chunk->outputSize);
        const bool last = chunk->last;
        {
            std::lock_guard lock(mutex_);
            // Only this thread removes from order_, so the front stayed the same while it was
            // written unlocked. The removal frees a place for a waiting submit().
            order_.pop_front();
            // Fresh large buffers cost a page fault per page: the chunk's go round again.
            spare_.push_back(std::move(chunk));
        }
        changed_.notify_all();
        if (last)
            break;
    }
    // Flushed and closed before `ended_` is set, so that finish() returns only once the file is
    // written, and a failed flush is still reported.
    if (!file.flush())
        throw workFileError(path_, file.errorString());
    file.close();
    {
        std::lock_guard lock(mutex_);
        result_.crc32 = quint32(crc);
        result_.sha256 = hash.hex();
        ended_ = true;
    }
    changed_.notify_all();
}

void ParallelDeflate::fail(std::exception_ptr error)
{
    {
        std::lock_guard lock(mutex_);
        // The first failure is kept, and it makes the loops and a waiting caller stop.
        if (!failure_)
            failure_ = error;
    }
    changed_.notify_all();
}
