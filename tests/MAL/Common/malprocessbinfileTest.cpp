/*
 * Checks that a meter's records can be written to a .mal file and read back unchanged, and that
 * damaged files are refused or read within their bytes. A file is a plain run of records, each
 * starting with a 6-byte head of size, type and version; the reader steps from one to the next by
 * the size in the head. The round-trip tests build a collection, save it under a temporary root
 * and compare the loaded records byte for byte. The damage tests start from one small valid image,
 * alter it at known offsets and check the held counts and the log. Collections built or read here
 * are released with freeMeterCollection.
 */
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CapturedLog.h"
#include "../../support/TempRoot.h"
#include "../../support/TestMeterData.h"
#include "MALMeterData.h"
#include "fileio.h"
#include "malprocessbinfile.h"

namespace {

using vantrel::testing::makeFilledCollection;
using vantrel::testing::makeFullStandardCollection;
using vantrel::testing::TempRoot;

// A file that is missing or cannot be opened gives an empty string, so the size checks in the
// callers fail rather than this helper.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces what the file held. The stream closes on return, so the bytes are in the file before
// the caller's next step.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The length comes from the record type, not from the size in the head, so a wrong head size shows
// as a difference and cannot stretch the comparison.
std::string recordBytes(const MeterDataRecord* record, uint16_t type) {
  return std::string(reinterpret_cast<const char*>(record), meterRecordSize(type));
}

// Every record the two collections hold, compared byte for byte.
void expectSameRecords(const MeterCollection* expected, const MeterCollection* actual) {
  // An ASSERT leaves this helper but not the test that called it; it keeps the lines below from
  // following a null pointer.
  ASSERT_NE(actual->meterTop, nullptr);
  EXPECT_EQ(recordBytes(&actual->meterTop->head, kMeterTopRecord),
            recordBytes(&expected->meterTop->head, kMeterTopRecord));
  ASSERT_EQ(actual->meterSecond == nullptr, expected->meterSecond == nullptr);
  if (expected->meterSecond != nullptr) {
    EXPECT_EQ(recordBytes(&actual->meterSecond->head, kMeterSecondRecord),
              recordBytes(&expected->meterSecond->head, kMeterSecondRecord));
  }
  // The loop relies on the list record types having consecutive numbers from results to tag
  // tables; a type numbered outside that range would go uncompared.
  for (uint16_t type = kMeterResultRecord; type <= kMeterTagTableRecord; ++type) {
    int32_t held = meterRecordsHeld(expected, type);
    ASSERT_EQ(meterRecordsHeld(actual, type), held) << "type " << type;
    for (int32_t i = 0; i < held; ++i) {
      ASSERT_EQ(recordBytes(meterRecordAt(actual, type, i), type),
                recordBytes(meterRecordAt(expected, type, i), type))
          << "type " << type << " record " << i;
    }
  }
}

class MalBinFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(root.ok()); }
  // Where the tests expect saveMeterCollection to put its files; the serial number supplies the
  // file name.
  std::string folder() const { return root / "/Library/Logs/MRXMAL"; }
  TempRoot root;
};

TEST_F(MalBinFileTest, FullStandardCollectionRoundTripsByteForByte) {
  MeterCollection* original = makeFullStandardCollection("DX1234567");
  ASSERT_NE(original, nullptr);
  ASSERT_TRUE(saveMeterCollection(original, "DX1234567"));

  std::string path = folder() + "/DX1234567.mal";
  std::string bytes = readFile(path);
  // Top and second record, then 2048 records of 118 bytes, 11 tags, 12 reminders and 1024 tag
  // tables: 14528 + 241664 + 374 + 456 + 260096 = 517118 bytes.
  size_t expectedSize = 288 + 14240 + 118 * 2048 + 34 * 11 + 38 * 12 + 254 * 1024;
  ASSERT_EQ(bytes.size(), expectedSize);
  EXPECT_EQ(bytes, meterCollectionBytes(original));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "patient data: the server's user only";
  ASSERT_EQ(stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  MeterCollection* read = getBinFile(path.c_str());
  ASSERT_NE(read, nullptr);
  // Both collections are needed until the comparison is done; the one read has its own memory, so
  // each is freed separately.
  expectSameRecords(original, read);
  EXPECT_EQ(read->maxTagTables, 1024) << "tag tables come back with the file";
  // Written again, the collection read gives the very same file.
  EXPECT_EQ(meterCollectionBytes(read), bytes);
  freeMeterCollection(read);
  freeMeterCollection(original);
}

TEST_F(MalBinFileTest, LegacyCollectionReadsWithoutTagsRemindersAndTagTables) {
  // The numbers are the second record, results, events, reminders, tags and tag tables, in that
  // order. Lists with no records come back as null pointers, so code that uses a loaded collection
  // has to check them.
  MeterCollection* legacy = makeFilledCollection(1, 1024, 0, 0, 0, 0, "ZN0000001");
  ASSERT_NE(legacy, nullptr);
  ASSERT_TRUE(saveMeterCollection(legacy, "ZN0000001"));
  MeterCollection* read = getBinFile((folder() + "/ZN0000001.mal").c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->tags, nullptr);
  EXPECT_EQ(read->reminders, nullptr);
  EXPECT_EQ(read->tagTables, nullptr);
  EXPECT_EQ(read->events, nullptr);
  expectSameRecords(legacy, read);
  freeMeterCollection(read);
  freeMeterCollection(legacy);
}

TEST_F(MalBinFileTest, NoResultsWritesTopAndSecondOnly) {
  // There is room for records of each kind here but none is counted, and the writer goes by the
  // counts: 288 + 14240 = 14528 bytes.
  MeterCollection* collection = allocMeterCollection(1, 1024, 1024, 12, 11, 1024);
  ASSERT_NE(collection, nullptr);
  ASSERT_TRUE(saveMeterCollection(collection, "EMPTY1"));
  EXPECT_EQ(readFile(folder() + "/EMPTY1.mal").size(), 14528u);
  freeMeterCollection(collection);
}

TEST_F(MalBinFileTest, CountsAboveCapacityWriteOnlyWhatIsHeld) {
  MeterCollection* collection = makeFilledCollection(0, 2, 0, 0, 1, 0);
  ASSERT_NE(collection, nullptr);
  // The writer has to take the smaller of count and capacity. With room for 2 results and 1 tag,
  // counts of 900 and 11 still give 288 + 236 + 34 = 558 bytes; trusting them would read past the
  // arrays.
  collection->meterTop->resultCount = 900;  // a count copied in from outside
  collection->meterTop->tagCount = 11;
  EXPECT_EQ(meterCollectionBytes(collection).size(), 288u + 2 * 118 + 34);
  freeMeterCollection(collection);
}

TEST_F(MalBinFileTest, SavingAgainPicksTheNextFreeNumber) {
  MeterCollection* collection = makeFilledCollection(0, 1, 0, 0, 0, 0);
  ASSERT_NE(collection, nullptr);
  // The first save takes the bare name, and the later ones add .1 and .2, so an earlier reading is
  // not overwritten while numbers are free.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(saveMeterCollection(collection, "SN42"));
  for (const char* name : {"SN42.mal", "SN42.1.mal", "SN42.2.mal"})
    EXPECT_TRUE(std::filesystem::exists(folder() + "/" + name)) << name;
  EXPECT_FALSE(std::filesystem::exists(folder() + "/SN42.3.mal"));

  // When every number is taken, number 99 is replaced.
  for (int n = 3; n <= 99; ++n) writeFile(folder() + "/SN42." + std::to_string(n) + ".mal", "x");
  // With the bare name and 1 to 99 taken, the search ends at 99: that file changes from "x" to a
  // real one of 406 bytes, 98 keeps its "x" and no 100 appears.
  ASSERT_TRUE(saveMeterCollection(collection, "SN42"));
  EXPECT_EQ(readFile(folder() + "/SN42.99.mal").size(), 288u + 118);
  EXPECT_EQ(readFile(folder() + "/SN42.98.mal"), "x");
  EXPECT_FALSE(std::filesystem::exists(folder() + "/SN42.100.mal"));
  freeMeterCollection(collection);
}

TEST_F(MalBinFileTest, SerialNumberCannotLeaveTheFolder) {
  MeterCollection* collection = makeFilledCollection(0, 0, 0, 0, 0, 0);
  ASSERT_NE(collection, nullptr);
  // From the log folder, three steps up lead to the temporary root, so a name used as it stands
  // would end up in x below that root, where the recursive walk would find it.
  ASSERT_TRUE(saveMeterCollection(collection, "../../../x/y"));
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(entry.path().parent_path(), std::filesystem::path(folder())) << entry.path();
    // A leading dot would hide the file from ordinary listings, so cleaning the serial number must
    // not leave one.
    EXPECT_NE(entry.path().filename().string().front(), '.');
  }
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(saveMeterCollection(collection, "")) << "no name, no file";
  freeMeterCollection(collection);
}

TEST_F(MalBinFileTest, WriteFailuresAreReportedAndLeaveNoFile) {
  MeterCollection* collection = makeFilledCollection(0, 1, 0, 0, 0, 0);
  ASSERT_NE(collection, nullptr);
  // The empty braces leave meterTop null. Without that record there are no counts to write by, so
  // the save is refused.
  MeterCollection noTop{};
  EXPECT_FALSE(saveMeterCollection(&noTop, "SN1"));
  EXPECT_FALSE(saveMeterCollection(nullptr, "SN1"));

  // The folder cannot be made: a plain file stands where it should be.
  std::filesystem::create_directories(root / "/Library/Logs");
  writeFile(folder(), "not a folder");
  vantrel_test::captureLog();
  EXPECT_FALSE(saveMeterCollection(collection, "SN1"));
  std::string log = vantrel_test::capturedLog();
  EXPECT_NE(log.find("Unable to Create ["), std::string::npos) << log;
  freeMeterCollection(collection);
}

// ------------------------------------------------------------ malformed and unusual files

// A small valid file: MeterTop, MeterSecond, 3 results, 2 tags, 2 reminders, 1 tag table.
struct SmallFile {
  // Offsets of the record groups, in the order the writer puts them: second at 288, results at
  // 14528, tags at 14882, reminders at 14950, tag tables at 15026, end at 15280. They have to
  // match the counts given to makeFilledCollection below; the damage functions and the byte
  // numbers in the expected log lines depend on them.
  static constexpr size_t kSecond = 288, kResults = 288 + 14240;
  static constexpr size_t kTags = kResults + 3 * 118, kReminders = kTags + 2 * 34;
  static constexpr size_t kTagTables = kReminders + 2 * 38, kEnd = kTagTables + 254;
  static std::string bytes() {
    MeterCollection* collection = makeFilledCollection(1, 3, 0, 2, 2, 1, "SMALL", 5);
    std::string out = meterCollectionBytes(collection);
    freeMeterCollection(collection);
    return out;
  }
};

// Overwrites the 6-byte head in place and moves nothing. A case that gives a record another length
// must also insert or erase bytes, unless the mismatch is the point.
void setHead(std::string& bytes, size_t offset, uint16_t size, uint16_t type, uint16_t version = 1) {
  MeterDataRecord head{size, type, version};
  std::memcpy(bytes.data() + offset, &head, sizeof head);
}

template <typename T>
void setField(std::string& bytes, size_t offset, T value) {
  // Copying bytes works at any offset, while writing through a cast pointer would need the field
  // to be aligned.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Expected records of each kind. For refused files it stays all zero and is not looked at.
struct Held {
  int32_t results, events, tags, reminders, tagTables;
};

struct MalformedCase {
  const char* name;
  // Changes the valid image in place before it is read; it may shorten or lengthen it.
  std::function<void(std::string&)> damage;
  bool readable;
  Held held;         // when readable: what the collection holds afterwards
  // Searched for as part of the whole log, or null when no line is checked. The number after
  // "record length error" is the file's end minus the end the record claims: a tag table at 15026
  // claiming 65535 bytes would end at 80561, and 15280 - 80561 = -65281.
  const char* logs;  // a line the reader must log
};

// A file cut short or with an impossible length keeps the records before the fault, while an
// unknown type or a missing MeterTop refuses it whole. A head size of 0 has to stop the walk, as
// it would stay on the same record for good; a size of 5 is smaller than the head itself. In the
// first case 254 - 100 = 154 bytes of the tag table are left, so the 9 records before it are kept.
const MalformedCase kMalformedCases[] = {
    {"cutInsideTheLastRecord", [](std::string& b) { b.resize(SmallFile::kEnd - 100); }, true,
     {3, 0, 2, 2, 0},
     "  record length error (-100): the file ends inside a record; records read: 9; the next one, at byte 15026, "
     "needs 254 bytes; the file ends at byte 15180"},
    {"halfAFile", [](std::string& b) { b.resize(SmallFile::kEnd / 2); }, true, {0, 0, 0, 0, 0},
     "the file ends inside a record; records read: 1; the next one, at byte 288, needs 14240 bytes; the file ends "
     "at byte 7640"},
    {"cutInsideTheLastResult",
     [](std::string& b) { b.resize(SmallFile::kResults + 2 * 118 + 50); }, true, {2, 0, 0, 0, 0},
     "  Result count mismatch (Rep 3  Act 2)"},
    {"shortSecond",
     [](std::string& b) {
       // Takes the last 240 bytes off the second record. The head then says 14000, so the step
       // from it lands exactly on the first result and the later records are still found.
       b.erase(SmallFile::kSecond + 14000, 240);
       setHead(b, SmallFile::kSecond, 14000, kMeterSecondRecord);
     },
     true, {3, 0, 2, 2, 1}, "MeterSecond size (14000 14240) or version (1 1) mismatch"},
    {"longResultIsCut",
     [](std::string& b) {
       // The first result grows from 118 to 200 bytes. The reader keeps the 118 it knows but must
       // step by 200, or it would take the filler for the next head.
       b.insert(SmallFile::kResults + 118, std::string(82, '\x55'));
       setHead(b, SmallFile::kResults, 200, kMeterResultRecord);
     },
     true, {3, 0, 2, 2, 1}, "MeterResult size (200 118) or version (1 1) mismatch"},
    {"otherVersion", [](std::string& b) { setHead(b, SmallFile::kTags, 34, kMeterTagRecord, 2); },
     true, {3, 0, 2, 2, 1}, "MeterTag size (34 34) or version (2 1) mismatch"},
    {"unknownType", [](std::string& b) { setHead(b, SmallFile::kTags, 34, 9); }, false, {},
     "unknown record type 9  Size 34"},
    {"typeZero", [](std::string& b) { setHead(b, SmallFile::kResults, 118, 0); }, false, {},
     "unknown record type 0"},
    {"noTop", [](std::string& b) { b.erase(0, 288); }, false, {}, nullptr},
    {"empty", [](std::string& b) { b.clear(); }, false, {}, nullptr},
    {"headOnly", [](std::string& b) { b.resize(4); }, false, {}, nullptr},
    {"headSizeZero", [](std::string& b) { setHead(b, SmallFile::kTags, 0, kMeterTagRecord); },
     true, {3, 0, 0, 0, 0}, "  record length error (398): the record at byte 14882 gives its length as 0 bytes; "
     "records read: 5"},
    {"headSizeFive", [](std::string& b) { setHead(b, SmallFile::kTags, 5, kMeterTagRecord); },
     true, {3, 0, 0, 0, 0}, "  record length error ("},
    {"headSizePastTheEnd",
     [](std::string& b) { setHead(b, SmallFile::kTagTables, 65535, kMeterTagTableRecord); }, true,
     {3, 0, 2, 2, 0}, "  record length error (-65281)"},
    {"trailingBytes", [](std::string& b) { b.append("abc"); }, true, {3, 0, 2, 2, 1},
     "  record length error (-3): the file ends inside a record; records read: 10; the next one, at byte 15280, "
     "needs 6 bytes; the file ends at byte 15283"},
    {"countsLargerThanRecords",
     [](std::string& b) {
       // These counts lie in the MeterTop and claim far more than the file has. The held numbers
       // must come from the records found: 3 results, not 500000.
       setField<uint32_t>(b, 32, 500000);
       setField<uint16_t>(b, 40, 60000);
       setField<uint16_t>(b, 100, 900);
     },
     true, {3, 0, 2, 2, 1}, "  Result count mismatch (Rep 500000  Act 3)"},
    {"eventsAreRead",
     [](std::string& b) {
       // Results and events have the same size, so a new type in the head turns the second of
       // three results into an event. The result count still says 3, hence the logged mismatch
       // with 2.
       setHead(b, SmallFile::kResults + 118, 118, kMeterEventRecord);
       setField<uint32_t>(b, 36, 1);
     },
     true, {2, 1, 2, 2, 1}, "  Result count mismatch (Rep 3  Act 2)"},
    {"moreTagsThanAMeterHas",
     [](std::string& b) {
       // The tag is copied first because the inserts move the data. 20 copies and the 2 tags
       // already there make 22, of which the reader keeps 11; the reminders and the tag table
       // behind them must still be found.
       std::string tag = b.substr(SmallFile::kTags, 34);
       for (int i = 0; i < 20; ++i) b.insert(SmallFile::kTags, tag);
       setField<uint16_t>(b, 40, 22);
     },
     true, {3, 0, 11, 2, 1}, "22 records of type 5, keeping the first 11"},
    {"topHeadOnly",
     [](std::string& b) {
       // Leaves the 6-byte head of the MeterTop and none of its fields. The counts are gone with
       // them, so all five held numbers are expected to be 0 although the other records still
       // follow.
       b.erase(6, 282);
       setHead(b, 0, 6, kMeterTopRecord);
     },
     true, {0, 0, 0, 0, 0}, "MeterTop size (6 288) or version (1 1) mismatch"},
};

// GoogleTest finds this by its name and argument type when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedFileTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFileTest, IsRefusedOrReadWithinItsBytes) {
  const MalformedCase& c = GetParam();
  std::string bytes = SmallFile::bytes();
  // The cases alter bytes at fixed offsets, so a changed record size or writer order has to stop
  // the test here, before the damage lands in the wrong place.
  ASSERT_EQ(bytes.size(), SmallFile::kEnd);
  c.damage(bytes);
  // An exact-size copy on the heap: AddressSanitizer stops any read past the file's bytes.
  std::unique_ptr<char[]> exact(new char[bytes.size() + 1]);
  std::memcpy(exact.get(), bytes.data(), bytes.size());

  vantrel_test::captureLog();
  MeterCollection* read = processBinFile(exact.get(), static_cast<long>(bytes.size()), 1);
  std::string log = vantrel_test::capturedLog();
  if (c.logs != nullptr) {
    EXPECT_NE(log.find(c.logs), std::string::npos) << log;
  }
  // A refused file gives null, so there is nothing to count and the checks below would follow a
  // null pointer.
  if (!c.readable) {
    EXPECT_EQ(read, nullptr);
    freeMeterCollection(read);
    return;
  }
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(meterRecordsHeld(read, kMeterResultRecord), c.held.results);
  EXPECT_EQ(meterRecordsHeld(read, kMeterEventRecord), c.held.events);
  EXPECT_EQ(meterRecordsHeld(read, kMeterTagRecord), c.held.tags);
  EXPECT_EQ(meterRecordsHeld(read, kMeterReminderRecord), c.held.reminders);
  EXPECT_EQ(meterRecordsHeld(read, kMeterTagTableRecord), c.held.tagTables);
  // No count promises more than the collection holds.
  EXPECT_LE(read->meterTop->resultCount, uint32_t(read->maxResults));
  EXPECT_LE(read->meterTop->eventCount, uint32_t(read->maxEvents));
  EXPECT_LE(read->meterTop->tagCount, read->maxTags);
  EXPECT_LE(read->meterTop->reminderCount, read->maxReminders);
  EXPECT_LE(read->meterTop->tagTableCount, read->maxTagTables);
  freeMeterCollection(read);
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, MalformedFileTest, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MalBinFileRecordsTest, ShortSecondIsPaddedWithZerosNotTheNextRecord) {
  std::string bytes = SmallFile::bytes();
  bytes.erase(SmallFile::kSecond + 14000, 240);
  setHead(bytes, SmallFile::kSecond, 14000, kMeterSecondRecord);
  vantrel_test::captureLog();
  MeterCollection* read = processBinFile(bytes.data(), static_cast<long>(bytes.size()), 0);
  vantrel_test::capturedLog();
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->meterSecond, nullptr);
  // The record in memory has the full size in its head even though the file said 14000. That is
  // why the comparison below starts at byte 6, after the head.
  EXPECT_EQ(read->meterSecond->head.size, 14240);
  const auto* second = reinterpret_cast<const uint8_t*>(read->meterSecond);
  EXPECT_EQ(std::memcmp(second + 6, bytes.data() + SmallFile::kSecond + 6, 14000 - 6), 0);
  for (size_t i = 14000; i < 14240; ++i) {
    ASSERT_EQ(second[i], 0) << i;
  }
  // The record after it is found 14000 bytes on.
  EXPECT_EQ(std::memcmp(&read->results[0], bytes.data() + SmallFile::kResults - 240, 118), 0);
  freeMeterCollection(read);
}

// The reader keeps its buffers between reads: a small file read after a full one (and the full
// one again after it) holds only its own bytes, and the short record's padding stays zero.
TEST_F(MalBinFileTest, ReadsOneAfterAnotherHoldOnlyTheirOwnBytes) {
  MeterCollection* full = makeFullStandardCollection("DX7654321");
  ASSERT_NE(full, nullptr);
  ASSERT_TRUE(saveMeterCollection(full, "DX7654321"));
  const std::string fullPath = folder() + "/DX7654321.mal";
  std::string small = SmallFile::bytes();
  small.erase(SmallFile::kSecond + 14000, 240);
  setHead(small, SmallFile::kSecond, 14000, kMeterSecondRecord);
  const std::string smallPath = folder() + "/small.mal";
  writeFile(smallPath, small);

  // The second round reads the full file right after the small one, so leftovers are looked for in
  // both directions.
  for (int round = 0; round < 2; ++round) {
    MeterCollection* readFull = getBinFile(fullPath.c_str());
    ASSERT_NE(readFull, nullptr);
    expectSameRecords(full, readFull);
    freeMeterCollection(readFull);

    vantrel_test::captureLog();
    MeterCollection* readSmall = getBinFile(smallPath.c_str());
    vantrel_test::capturedLog();
    ASSERT_NE(readSmall, nullptr);
    const auto* second = reinterpret_cast<const uint8_t*>(readSmall->meterSecond);
    EXPECT_EQ(std::memcmp(second + 6, small.data() + SmallFile::kSecond + 6, 14000 - 6), 0);
    for (size_t i = 14000; i < 14240; ++i) {
      ASSERT_EQ(second[i], 0) << "round " << round << " byte " << i;
    }
    EXPECT_EQ(std::memcmp(&readSmall->results[0], small.data() + SmallFile::kResults - 240, 118), 0);
    // Written out again, the short second record has its full length, so the 15040 bytes of the
    // small file become 15280; a larger result would mean records left from the full file.
    EXPECT_EQ(meterCollectionBytes(readSmall).size(), small.size() + 240) << "no record more than the file held";
    freeMeterCollection(readSmall);
  }
  freeMeterCollection(full);
}

TEST(MalBinFileRecordsTest, LastTopAndSecondCountResultsInFileOrder) {
  std::string bytes = SmallFile::bytes();
  std::string laterTop = bytes.substr(0, 288);
  setField<uint16_t>(laterTop, 76, 4);  // meterType of the second MeterTop
  // The second MeterTop comes after all other records. Its meterType must win, and its arrival
  // must not clear or reorder the results already read.
  bytes += laterTop;
  vantrel_test::captureLog();
  MeterCollection* read = processBinFile(bytes.data(), static_cast<long>(bytes.size()), 0);
  vantrel_test::capturedLog();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->meterTop->meterType, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::memcmp(&read->results[i], bytes.data() + SmallFile::kResults + 118 * i, 118), 0);
  }
  freeMeterCollection(read);
}

TEST(MalBinFileRecordsTest, SummaryNamesEveryRecordAndBoundsItsTexts) {
  MeterCollection* collection = allocMeterCollection(1, 2, 0, 1, 1, 1);
  ASSERT_NE(collection, nullptr);
  MeterTop& top = *collection->meterTop;
  top.meterType = 1;
  top.capabilities = 0x0FFF4000;
  // The counts are set by hand because allocMeterCollection only makes room; a record not counted
  // here would be missing from the bytes and from the log.
  top.resultCount = 2;
  top.tagCount = 1;
  top.reminderCount = 1;
  top.tagTableCount = 1;
  MeterResult& glucose = collection->results[0];
  glucose.year = 13, glucose.month = 5, glucose.day = 6, glucose.hour = 7, glucose.minute = 8;
  glucose.data.test.value = 501;
  glucose.data.test.controlSolution = 1;
  MeterResult& insulin = collection->results[1];
  insulin.kind = kResultKindManualInsulin;
  MeterTag& tag = collection->tags[0];
  tag.tagTable = 3;
  std::memset(tag.text, 'T', sizeof tag.text);  // no NUL: the log must stop at the field's end
  // The expected line closes its bracket right after the T's, so a Z printed from this byte would
  // break the match.
  tag.reserved33 = 'Z';
  MeterReminder& reminder = collection->reminders[0];
  reminder.reminderType = 2, reminder.stringIndex = 4, reminder.status = 1;
  // The line break inside the text has to be logged as a question mark, so one reminder cannot
  // pass for two log lines.
  std::strcpy(reminder.text, "Take\nmeds");
  collection->tagTables[0].tableNumber = 12;
  std::string bytes = meterCollectionBytes(collection);
  freeMeterCollection(collection);

  vantrel_test::captureLog();
  MeterCollection* read = processBinFile(bytes.data(), static_cast<long>(bytes.size()), 1);
  std::string log = vantrel_test::capturedLog();
  ASSERT_NE(read, nullptr);
  freeMeterCollection(read);
  // The two numbers after a record name are its size and the bytes covered so far: 288 and 288,
  // then 14240 and 14528. Each line is searched for on its own, so their order in the log is not
  // checked.
  for (const char* line : {
           "--MeterTop (288 288)\n", "MeterTop  type 1  capabilities fff4000\n",
           "    Results 2  Events 0  Tags 1  Reminders 1\n", "--MeterSecond (14240 14528)\n",
           "--MeterResult (Y 13 M 5 D 6 Time 7:8)  G 501 Ctrl\n",
           "--MeterResult (Y 0 M 0 D 0 Time 0:0)  Type 2  Value 0\n",
           "--MeterTag  table  3  No 0  [TTTTTTTTTTTTTTTTTTTTT]\n", "--MeterReminder\n",
           "Rem: Order 0 Type 2 Index 4 Status 1  [Take?meds]\n", "--Tag Table 12\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n--- log:\n" << log;
}

TEST_F(MalBinFileTest, ReaderRefusesWhatIsNotASmallRegularFile) {
  std::filesystem::create_directories(folder());
  std::string fifo = folder() + "/pipe.mal";
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
  // that opened it the plain way would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string big = folder() + "/big.mal";
  writeFile(big, SmallFile::bytes());
  // The file begins with valid records and is then stretched to one byte over the limit, so its
  // size is the one reason to refuse it.
  ASSERT_EQ(truncate(big.c_str(), kMaxMalBinFileSize + 1), 0);

  vantrel_test::captureLog();
  EXPECT_EQ(getBinFile((folder() + "/missing.mal").c_str()), nullptr);
  EXPECT_EQ(getBinFile(folder().c_str()), nullptr) << "a folder";
  EXPECT_EQ(getBinFile(fifo.c_str()), nullptr) << "a FIFO must neither block nor read";
  EXPECT_EQ(getBinFile(big.c_str()), nullptr) << "too large";
  EXPECT_EQ(getBinFile(nullptr), nullptr);
  std::string log = vantrel_test::capturedLog();
  EXPECT_NE(log.find("Unable to open ["), std::string::npos) << log;
}

}  // namespace
