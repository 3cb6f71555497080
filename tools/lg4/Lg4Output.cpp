// Lg4Output: log books read and their text made in pieces on worker threads, taken in order.
#include "tools/lg4/Lg4Output.h"

#include "common/Currency.h"

#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace tollmark {

Status makePieces(const LogFileReader &log, std::size_t records, std::size_t bytes,
                  std::vector<PieceStart> &starts, const Counts &counts, const MakeText &make,
                  const std::function<void(std::size_t, std::string_view)> &take)
{
    const auto perPiece = static_cast<std::int64_t>(records);
    const auto pieces = static_cast<std::size_t>((log.count() + perPiece - 1) / perPiece);
    // The processors this process may run on (taskset and cgroups narrow them), up to 8.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int usable = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    const std::size_t threads = std::min<std::size_t>(std::clamp(usable, 1, 8), pieces);
    std::vector<std::unique_ptr<char[]>> buffers(2 * threads); // piece i in buffers[i % size]
    for (auto &buffer : buffers)
        buffer = std::make_unique_for_overwrite<char[]>(records * (LogRecordSize + bytes));
    // Each piece's counted amounts: their sum, the least and most it reaches on the way (the total
    // is lost where it leaves the range anywhere inside the piece) and how many they are.
    struct Piece
    {
        std::string_view records;
        __int128 sum = 0, least = 0, most = 0;
        std::int64_t counted = -1; // -1 until the piece is read and added up
        bool claimed = false;      // by the worker making its text
        std::size_t made = 0;      // the text's length and 1, once it is made
        Status failure = Status::success();
    };
    std::vector<Piece> all(pieces);
    const bool known = starts.size() > pieces; // else as far as every piece before is added up
    std::mutex lock;
    std::condition_variable work, done;
    std::size_t next = 0, claimed = 0, taken = 0; // pieces handed out to be read, to be made

    // A worker makes a piece that is read and whose start is known (the one it has just read, while
    // it is at hand, where it can), else reads and adds up the next one (once the piece its buffer
    // held last is taken): no piece waits idle for those before it.
    auto worker = [&] {
        std::unique_lock<std::mutex> guard(lock);
        std::size_t mine = 0, i = 0;
        for (;;) {
            const auto makeable = [&](std::size_t k) {
                return k < next && all[k].counted >= 0 && starts.size() > k + 1 && !all[k].claimed;
            };
            const auto canMake = [&] {
                for (i = makeable(mine) ? mine : taken; i < next; ++i)
                    if (makeable(i))
                        return true;
                return false;
            };
            const auto canRead = [&] { return next < pieces && next < taken + buffers.size(); };
            work.wait(guard, [&] { return canMake() || canRead() || claimed >= pieces; });
            if (canMake()) {
                all[i].claimed = true;
                ++claimed;
                const PieceStart from = starts[i];
                guard.unlock();
                char *text = buffers[i % buffers.size()].get() + records * LogRecordSize;
                const std::int64_t first = static_cast<std::int64_t>(i) * perPiece + 1;
                const auto length =
                    static_cast<std::size_t>(make(i, first, all[i].records, from, text) - text);
                guard.lock();
                all[i].made = length + 1;
                done.notify_one();
            } else if (canRead()) {
                mine = i = next++;
                char *buffer = buffers[i % buffers.size()].get();
                guard.unlock();
                Expected<std::size_t> got =
                    log.readRecords(static_cast<std::int64_t>(i) * perPiece + 1, records, buffer);
                const std::string_view block(buffer, got ? *got * LogRecordSize : 0);
                __int128 sum = 0, least = 0, most = 0;
                std::int64_t counted = 0;
                for (std::size_t at = 0; !known && at < block.size(); at += LogRecordSize) {
                    if (counts && !counts(viewLogRecord(block.substr(at, LogRecordSize))))
                        continue;
                    ++counted;
                    sum += decodeLogAmount(block.substr(at, LogRecordSize));
                    least = std::min(least, sum);
                    most = std::max(most, sum);
                }
                guard.lock();
                all[i] = {block,   sum,   least, most,
                          counted, false, 0,     got ? Status::success() : got.status()};
                // The starts of as many pieces as are added up, in order.
                while (starts.size() <= pieces && all[starts.size() - 1].counted >= 0) {
                    const Piece &p = all[starts.size() - 1];
                    PieceStart after{starts.back().total, starts.back().counted + p.counted};
                    RunningTotal &total = after.total;
                    total.lost = total.lost || total.raw + p.least < INT64_MIN ||
                                 total.raw + p.most > INT64_MAX;
                    total.raw =
                        total.lost ? total.raw : static_cast<std::int64_t>(total.raw + p.sum);
                    starts.push_back(after);
                    work.notify_one();
                }
            } else {
                work.notify_all(); // every piece is made or being made: the others leave too
                return;
            }
        }
    };
    std::vector<std::thread> crew;
    for (std::size_t t = 0; t < threads; ++t)
        crew.emplace_back(worker);
    Status failure = Status::success();
    {
        std::unique_lock<std::mutex> guard(lock);
        for (std::size_t i = 0; i < pieces; ++i) {
            done.wait(guard, [&] { return all[i].made != 0; });
            guard.unlock();
            if (failure && !all[i].failure)
                failure = all[i].failure;
            if (failure)
                take(i,
                     std::string_view(buffers[i % buffers.size()].get() + records * LogRecordSize,
                                      all[i].made - 1));
            guard.lock();
            ++taken;
            work.notify_one(); // one buffer is free
        }
    }
    for (std::thread &t : crew)
        t.join();
    return failure;
}

// The digits are written from the left, straight into their place.
char *putFourPlaces(char *p, std::int64_t raw)
{
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    *p = '-';
    p = std::to_chars(p + (raw < 0), p + 21, magnitude / Currency::Scale).ptr;
    *p = '.';
    const auto fraction = static_cast<unsigned>(magnitude % Currency::Scale);
    return putTwoDigits(putTwoDigits(p + 1, fraction / 100), fraction % 100);
}

} // namespace tollmark
