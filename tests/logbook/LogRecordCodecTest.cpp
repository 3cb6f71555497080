// Tests of the 70-byte record layout, the description rule, the code page and hostile records.
#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tollmark;

namespace {

// Copies by the array's size rather than up to a terminator, because an encoded record is full of
// zero bytes that a C string conversion would stop at.
std::string bytesOf(const LogRecordBytes &b)
{
    return std::string(b.data(), b.size());
}

// Writes the low byte first, as the record stores its tags and lengths: 0xFFFF gives FF FF and 29
// gives 1D 00. Both bytes must lie within the string, since indexing does not extend it.
void putWord(std::string &bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Currency counts ten-thousandths, so raw 25000 is 2.50. The tests change single fields of a copy
// or of its encoded bytes and compare the rest against this record.
const LogRecord Sample{"Executive News Service", Currency::fromRaw(25000), "Mon-01/15/96", "17:05"};

} // namespace

TEST(LogRecordCodec, LaysOutTheRecordTable)
{
    std::string b = bytesOf(encodeLogRecord(Sample));
    ASSERT_EQ(b.size(), 70u);
    EXPECT_EQ(b.substr(0, 30), "Executive News Service        ");
    // The explicit length is needed because the literal contains zero bytes. 25000 is 0x61A8,
    // hence A8 61 and six zeros.
    EXPECT_EQ(b.substr(30, 8), std::string("\xA8\x61\x00\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(b.substr(38, 4), std::string("\x08\x00\x0C\x00", 4));
    EXPECT_EQ(b.substr(42, 12), "Mon-01/15/96");
    // The second stamp header starts where the day text ends: 42 + 12 = 54. With a day of another
    // length the time would move along with it.
    EXPECT_EQ(b.substr(54, 4), std::string("\x08\x00\x05\x00", 4));
    EXPECT_EQ(b.substr(58, 5), "17:05");
    // The time text ends at 58 + 5 = 63, and the seven bytes left up to 70 are zeros.
    EXPECT_EQ(b.substr(63), std::string(7, '\0'));

    DecodedLogRecord d = decodeLogRecord(b);
    EXPECT_TRUE(d.stampsReadable());
    // The description comes back with its eight padding spaces, so a decoded record does not equal
    // the Sample it was made from.
    EXPECT_EQ(d.record, (LogRecord{"Executive News Service        ", Currency::fromRaw(25000),
                                   "Mon-01/15/96", "17:05"}));

    // Negative amounts are two's complement, little-endian.
    LogRecord refund = Sample;
    refund.Amount = Currency::fromRaw(-50000);
    EXPECT_EQ(bytesOf(encodeLogRecord(refund)).substr(30, 8),
              std::string("\xB0\x3C\xFF\xFF\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(decodeLogRecord(bytesOf(encodeLogRecord(refund))).record.Amount,
              Currency::fromRaw(-50000));
}

TEST(LogRecordCodec, DescriptionIsThirtyCharactersOfTheCodePage)
{
    // Expected bytes are in the code page, given text is UTF-8. A character the page lacks becomes
    // one question mark, and so does each stray byte of broken UTF-8. The row of 31 x and an
    // umlaut is cut after the thirtieth character, before the umlaut is reached. The pound sign's
    // literal is split because the hex escape would otherwise take in the following 5.
    struct Case
    {
        std::string given, stored;
    } cases[] = {
        {"Abc", "Abc" + std::string(27, ' ')},
        {"123456789012345678901234567890ABCDE", "123456789012345678901234567890"},
        {"Gebühr für März", "Geb\xFChr f\xFCr M\xE4rz" + std::string(15, ' ')},
        {"£5 fee €", "\xA3"
                     "5 fee \x80" +
                         std::string(22, ' ')},
        {std::string(31, 'x') + "\xC3\xA4", std::string(30, 'x')},
        {"日本 Forum", "?? Forum" + std::string(22, ' ')},
        {"bad \xFF\xC3 utf8", "bad ?? utf8" + std::string(19, ' ')},
    };
    for (const Case &c : cases) {
        LogRecord r = Sample;
        r.Description = c.given;
        std::string b = bytesOf(encodeLogRecord(r));
        EXPECT_EQ(b.substr(0, 30), c.stored) << c.given;
        EXPECT_EQ(decodeLogRecord(b).record.Description, fromWindows1252(c.stored)) << c.given;
        // fixedDescription has to give the same text as a trip through the record, because other
        // tests use it to predict what the grid shows.
        EXPECT_EQ(fixedDescription(c.given), fromWindows1252(c.stored)) << c.given;
    }
    // Thirty characters with umlauts are thirty bytes, not cut by their UTF-8 length.
    std::string umlauts;
    for (int i = 0; i < 30; ++i)
        umlauts += "ä";
    EXPECT_EQ(fixedDescription(umlauts), umlauts);
}

TEST(LogRecordCodec, EveryCodePageByteSurvivesARoundTrip)
{
    std::string all;
    // Zero is left out; the other 255 values include those to which the code page assigns no
    // character, and they too must come back unchanged.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(toWindows1252(fromWindows1252(all)), all);
    EXPECT_EQ(fromWindows1252("\x80\x9F\xE4\xA3"), "€Ÿä£");
}

TEST(LogRecordCodec, ACharacterBeyondAsciiConvertsWhereverItStands)
{
    // Plain ASCII is taken eight bytes at a time: the first, last and block-edge places matter.
    for (std::size_t at : {0, 7, 8, 15, 16, 23, 24, 29}) {
        std::string stored(30, 'a'), expected(30, 'a');
        stored[at] = '\xE9';
        expected.replace(at, 1, "é");
        EXPECT_EQ(fromWindows1252(stored), expected) << at;
        // The buffer is sized for the longest UTF-8 form of each character. The writer returns the
        // end of what it wrote, and the string is cut there: 29 letters and one two-byte character
        // make 31 bytes.
        std::string written(30 * MaxUtf8PerWindows1252, '\0');
        written.resize(static_cast<std::size_t>(writeFromWindows1252(written.data(), stored) -
                                                written.data()));
        EXPECT_EQ(written, expected) << at;
    }
}

TEST(LogRecordCodec, HostileStampsDecodeAsEmptyWithinTheRecord)
{
    const std::string good = bytesOf(encodeLogRecord(Sample));
    struct Case
    {
        // Each row overwrites one 16-bit field of a good record. The day text starts at 42, so
        // length 28 ends exactly at 70 and leaves no room for a time header, while 29 runs over.
        // The time text starts at 58, so 12 is the longest that fits. After a day that cannot be
        // read, the place of the time is unknown and it counts as unreachable.
        const char *what;
        std::size_t at;
        unsigned value;
        StampFault day, time;
        const char *dayText, *timeText;
    } cases[] = {
        {"day tag 7", 38, 7, StampFault::WrongTag, StampFault::Unreachable, "", ""},
        {"day length 0xFFFF", 40, 0xFFFF, StampFault::PastEnd, StampFault::Unreachable, "", ""},
        {"day length 29", 40, 29, StampFault::PastEnd, StampFault::Unreachable, "", ""},
        {"day length 28 fills the record", 40, 28, StampFault::None, StampFault::NoRoom, nullptr,
         ""},
        {"time tag 0", 54, 0, StampFault::None, StampFault::WrongTag, "Mon-01/15/96", ""},
        {"time length 0xFFFF", 56, 0xFFFF, StampFault::None, StampFault::PastEnd, "Mon-01/15/96",
         ""},
        {"time length 13 ends at byte 70", 56, 13, StampFault::None, StampFault::PastEnd,
         "Mon-01/15/96", ""},
        {"time length 12 ends at byte 69", 56, 12, StampFault::None, StampFault::None,
         "Mon-01/15/96", nullptr},
    };
    for (const Case &c : cases) {
        std::string b = good;
        putWord(b, c.at, c.value);
        DecodedLogRecord d = decodeLogRecord(b);
        EXPECT_EQ(d.day.fault, c.day) << c.what;
        EXPECT_EQ(d.time.fault, c.time) << c.what;
        // A null text means the fault alone is checked: there the longer length takes in header
        // bytes or trailing zeros as text.
        if (c.dayText) {
            EXPECT_EQ(d.record.Day, c.dayText) << c.what;
        }
        if (c.timeText) {
            EXPECT_EQ(d.record.Time, c.timeText) << c.what;
        }
        // A bad stamp must not cost the amount, which sits at a fixed place before the stamps.
        EXPECT_EQ(d.record.Amount, Sample.Amount) << c.what;
    }
    std::string b = good;
    putWord(b, 40, 0xFFFF);
    EXPECT_EQ(describeStampFault(decodeLogRecord(b).day), "length 65535 runs past byte 69");
}

TEST(LogRecordCodec, RandomBytesAndFragmentsNeverReachPastTheRecord)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(1996);
    for (int round = 0; round < 20000; ++round) {
        std::string b(70, '\0');
        for (char &c : b)
            c = static_cast<char>(random());
        // Make the stamp headers plausible often, so the length checks are exercised.
        if (round % 2 == 0)
            putWord(b, 38, 8);
        // These rounds are even as well, so the day tag is already 8. Lengths 0 to 39 fall on both
        // sides of the limit of 28.
        if (round % 4 == 0)
            putWord(b, 40, static_cast<unsigned>(random() % 40));
        DecodedLogRecord d = decodeLogRecord(b);
        // The texts are converted back before counting, since one record byte may decode to
        // several UTF-8 bytes. Together the two stamps can hold no more than the 28 bytes after
        // the first header.
        std::size_t stampBytes =
            toWindows1252(d.record.Day).size() + toWindows1252(d.record.Time).size();
        ASSERT_LE(stampBytes, 70u - 42u);
        ASSERT_EQ(toWindows1252(d.record.Description).size(), 30u);
    }
    // A fragment reads its missing bytes as zeros: here the day tag is gone.
    DecodedLogRecord fragment = decodeLogRecord(bytesOf(encodeLogRecord(Sample)).substr(0, 38));
    EXPECT_EQ(fragment.record.Amount, Sample.Amount);
    EXPECT_EQ(fragment.day.fault, StampFault::WrongTag);
    // Even an empty input yields a full thirty-character description, made of zero bytes and not
    // of spaces.
    EXPECT_EQ(decodeLogRecord("").record.Description, std::string(30, '\0'));
}

TEST(LogRecordCodec, OverlongStampsAreCutToFit)
{
    // The day gives way so that the time header still fits: 70 - 42 - 4 leaves 24 characters. The
    // time is then stored with length zero, which reads as an empty stamp and not as a fault.
    LogRecord r{"x", Currency::fromRaw(1), std::string(30, 'D'), "17:05"};
    std::string b = bytesOf(encodeLogRecord(r));
    ASSERT_EQ(b.size(), 70u);
    DecodedLogRecord d = decodeLogRecord(b);
    EXPECT_TRUE(d.stampsReadable());
    EXPECT_EQ(d.record.Day, std::string(24, 'D'));
    EXPECT_EQ(d.record.Time, "");
}

TEST(LogRecordCodec, StampForms)
{
    // The weekday must be a known name but is not compared with the date: 29 February 2000 was a
    // Tuesday, and the stamp with Sat passes.
    for (const char *day : {"Mon-01/15/96", "Sun-12/31/99", "Sat-02/29/00"})
        EXPECT_TRUE(isDayStamp(day)) << day;
    for (const char *day :
         {"", "Mon-13/15/96", "Xyz-01/15/96", "Mon-01/00/96", "Mon 01/15/96", "Mon-01/15/1996"})
        EXPECT_FALSE(isDayStamp(day)) << day;
    for (const char *time : {"00:00", "23:59", "17:05"})
        EXPECT_TRUE(isTimeStamp(time)) << time;
    for (const char *time : {"", "24:00", "12:60", "1:05", "12-05"})
        EXPECT_FALSE(isTimeStamp(time)) << time;
}
