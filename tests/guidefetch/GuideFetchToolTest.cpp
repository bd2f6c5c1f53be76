/*
 * Runs the built guidefetch program as a child process against a local HTTP server and judges it
 * from outside: by exit status, exact output and what lies in the folders afterwards. The fixture
 * makes a fresh directory tree, registers two documents with the server and removes the tree at
 * the end. One-shot cases go through run(), which sets the environment and returns the tool's
 * status; the large-document and termination tests start ChildProcess themselves, because they
 * measure or signal the tool while it runs.
 */
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/TestHttpServer.h"
#include "GuideDownload.h"
#include "LoopbackAddress.h"
#include "VantrelBuildPaths.h"

namespace {

namespace fs = std::filesystem;
using vantrel_test::ChildProcess;
using vantrel_test::TestHttpServer;

const char* const kTool = VANTREL_BINARY_DIR "/bin/guidefetch";

// A file that cannot be opened gives an empty string, so a missing result shows up as a failed
// comparison.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Holds paths only, at any depth and without the folder itself; changed contents need readFile().
// The set makes two listings comparable whatever order the directory is read in.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

// A document with every byte value, so that nothing is lost as text.
std::string binaryDocument(size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term breaks the 256-byte cycle of i * 7: byte 0 is 0 but byte 256 is 1, so a lost
  // or repeated stretch of 256 bytes shows in a comparison.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class GuideFetchToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/guidefetch-test-XXXXXX";
    // mkdtemp writes the chosen name into pattern itself, which therefore has to be a writable
    // array and not a pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ / "guides";
    home_ = root_ / "home";
    fs::create_directories(folder_);
    fs::create_directories(home_ / "docs");
    guide_ = binaryDocument(300 * 1024);
    server_.serve("/en/User_Guide.pdf", {200, guide_, {}, false});
    server_.serve("/en/small.txt", {200, "small guide\n", {}, false});
  }
  void TearDown() override { fs::remove_all(root_); }

  int run(const std::vector<std::string>& arguments, std::string& output,
          const ChildProcess::Environment& settings = {}) {
    const auto none = std::nullopt;
    // HOME leads to home_, so a folder given with ~ stays inside the test's own tree. The proxy
    // variables get no value, in both spellings, to keep a proxy of the surrounding environment
    // from coming between the tool and the local server.
    ChildProcess::Environment environment{{"HOME", home_.string()}, {"http_proxy", none},
                                          {"https_proxy", none},     {"HTTP_PROXY", none},
                                          {"HTTPS_PROXY", none},     {"ALL_PROXY", none},
                                          {"all_proxy", none}};
    environment.insert(settings.begin(), settings.end());
    return ChildProcess::run(kTool, arguments, environment, output);
  }

  fs::path root_, folder_, home_;
  std::string guide_;
  TestHttpServer server_;
};

// The help names both uses and the download's time limit with its setting; -h alone is not a
// language code request.
TEST_F(GuideFetchToolTest, HelpSaysEveryUseAndTheTimeLimit) {
  for (const char* option : {"-h", "--help"}) {
    std::string output;
    EXPECT_EQ(run({option}, output), 0) << option;
    for (const char* part : {"usage: guidefetch URL FOLDER", "180 s", "GUIDEFETCH_TIME_LIMIT", "language and region code"}) {
      EXPECT_NE(output.find(part), std::string::npos) << option << " lacks " << part << ":\n" << output;
    }
  }
}

TEST_F(GuideFetchToolTest, SavesTheDocumentUnderItsLastPathComponent) {
  std::string output;
  EXPECT_EQ(run({server_.url("/en/User_Guide.pdf"), folder_.string() + "/"}, output), 0);
  fs::path saved = folder_ / "User_Guide.pdf";
  EXPECT_EQ(output, "OK " + saved.string() + "\n");
  EXPECT_EQ(readFile(saved), guide_);
  // Only the document itself is left in the folder (no temporary files).
  EXPECT_EQ(listing(folder_), std::set<std::string>{saved.string()});
}

TEST_F(GuideFetchToolTest, QueryAndFurtherArgumentsDoNotChangeTheName) {
  // The address with its query has its own reply, different from the fixture's small.txt, so the
  // saved text shows that the query was sent although the file name leaves it out.
  server_.serve("/en/small.txt?v=2", {200, "second edition\n", {}, false});
  std::string output;
  EXPECT_EQ(run({server_.url("/en/small.txt?v=2"), folder_.string() + "/", "ignored", "-x"}, output), 0);
  EXPECT_EQ(output, "OK " + (folder_ / "small.txt").string() + "\n");
  EXPECT_EQ(readFile(folder_ / "small.txt"), "second edition\n");
}

// The file is named as the address names it: escapes decoded, and an address ending in "/" after
// the folder it names.
TEST_F(GuideFetchToolTest, NamesAreDecodedAndAFinalSlashNamesTheFolder) {
  server_.serve("/en/User%20Guide.pdf", {200, "spaced", {}, false});
  server_.serve("/en/", {200, "listing", {}, false});
  const struct {
    const char* path;
    const char* name;
    const char* body;
  } cases[] = {{"/en/User%20Guide.pdf", "User Guide.pdf", "spaced"}, {"/en/", "en", "listing"}};
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(run({server_.url(c.path), folder_.string() + "/"}, output), 0) << c.path;
    EXPECT_EQ(output, "OK " + (folder_ / c.name).string() + "\n");
    EXPECT_EQ(readFile(folder_ / c.name), c.body);
  }
}

TEST_F(GuideFetchToolTest, ReplacesAnEarlierCopy) {
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // the tool starts. It has 43 bytes against 12 in the new document; writing over it without
  // truncation would leave a tail.
  std::ofstream(folder_ / "small.txt") << "an old and much longer edition of the guide";
  std::string output;
  EXPECT_EQ(run({server_.url("/en/small.txt"), folder_.string() + "/"}, output), 0);
  EXPECT_EQ(readFile(folder_ / "small.txt"), "small guide\n");
}

TEST_F(GuideFetchToolTest, AFolderWithoutFinalSlashStillReceivesTheFileInside) {
  std::string output;
  EXPECT_EQ(run({server_.url("/en/small.txt"), folder_.string()}, output), 0);
  EXPECT_EQ(output, "OK " + (folder_ / "small.txt").string() + "\n");
  EXPECT_EQ(readFile(folder_ / "small.txt"), "small guide\n");
  // Joining folder and name without a separator would give this path beside the folder.
  EXPECT_FALSE(fs::exists(root_ / "guidessmall.txt"));
}

TEST_F(GuideFetchToolTest, ATildeFolderIsTheHomeFolder) {
  std::string output;
  EXPECT_EQ(run({server_.url("/en/small.txt"), "~/docs/"}, output), 0);
  EXPECT_EQ(output, "OK " + (home_ / "docs" / "small.txt").string() + "\n");
  EXPECT_EQ(readFile(home_ / "docs" / "small.txt"), "small guide\n");
}

TEST_F(GuideFetchToolTest, FollowsRedirectsBetweenWebAddresses) {
  server_.serve("/latest/guide.pdf", {302, "", {"Location: " + server_.url("/en/small.txt")}, false});
  std::string output;
  EXPECT_EQ(run({server_.url("/latest/guide.pdf"), folder_.string() + "/"}, output), 0);
  // Saved under the name of the address asked for.
  EXPECT_EQ(output, "OK " + (folder_ / "guide.pdf").string() + "\n");
  EXPECT_EQ(readFile(folder_ / "guide.pdf"), "small guide\n");
}

// Every failure prints its one line, ends with status 1 and leaves the folder as it was.
TEST_F(GuideFetchToolTest, EachFailureHasItsLineAndStatus) {
  std::ofstream(root_ / "secret") << "local file";
  server_.serve("/broken.pdf", {200, "", {}, true});
  server_.serve("/server-error.pdf", {500, "error page", {}, false});
  server_.serve("/to-file.pdf", {302, "", {"Location: file://" + (root_ / "secret").string()}, false});
  fs::create_directories(folder_ / "taken.txt");  // the name is a folder already
  server_.serve("/taken.txt", {200, "data", {}, false});
  // Only the port number outlives the server in this block; it serves below as an address where
  // nothing should answer.
  int closedPort = 0;
  {
    TestHttpServer gone;
    closedPort = gone.port();
  }
  const std::string into = folder_.string() + "/";
  struct FailureCase {
    std::string address;
    std::string folder;
    std::string line;
  };
  // The rows follow the tool's stages: the address is refused, the fetch fails, no target path can
  // be formed, or the file cannot be written. Escapes are decoded before the name is judged, so
  // %2e%2e counts as "..". A folder that does not exist still forms a path and fails only at
  // writing. The literal after \xAF is split because "de" would otherwise be read as more hex
  // digits of the escape.
  const FailureCase cases[] = {
      {"not an address", into, " FAIL Invalid_url\n"},
      {"127.0.0.1/en/small.txt", into, " FAIL Invalid_url\n"},
      {"ftp://127.0.0.1/en/small.txt", into, " FAIL Invalid_url\n"},
      {"file://" + (root_ / "secret").string(), into, " FAIL Invalid_url\n"},
      {server_.url("/en/sm all.txt"), into, " FAIL Invalid_url\n"},
      {server_.url("/en/gu\xC3\xAF" "de.pdf"), into, " FAIL Invalid_url\n"},
      {server_.url("/missing.pdf"), into, " FAIL no_web_data\n"},
      {server_.url("/server-error.pdf"), into, " FAIL no_web_data\n"},
      {server_.url("/broken.pdf"), into, " FAIL no_web_data\n"},
      {server_.url("/to-file.pdf"), into, " FAIL no_web_data\n"},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/guide.pdf", into, " FAIL no_web_data\n"},
      {server_.url(""), into, " FAIL invalid_directory_path\n"},
      {server_.url("/en/.."), into, " FAIL invalid_directory_path\n"},
      {server_.url("/en/%2e%2e"), into, " FAIL invalid_directory_path\n"},
      {server_.url("/en/..%2F..%2Fescape"), into, " FAIL invalid_directory_path\n"},
      {server_.url("/en/small.txt"), "", " FAIL invalid_directory_path\n"},
      {server_.url("/en/small.txt"), "~no-such-user-here/", " FAIL invalid_directory_path\n"},
      {server_.url("/en/small.txt"), (root_ / "missing").string() + "/", " FAIL writeToFile_error\n"},
      {server_.url("/taken.txt"), into, " FAIL writeToFile_error\n"},
  };
  // With a document at the root, the addresses that lead there, such as the one without a path,
  // would have something to save; their failure comes from the name and not from a missing page.
  server_.serve("/", {200, "index", {}, false});
  // Taken after the last preparation, and over root_ rather than folder_, so that a file written
  // beside the target folder shows too.
  const std::set<std::string> before = listing(root_);
  for (const auto& c : cases) {
    std::string output;
    const size_t asked = server_.requests().size();
    EXPECT_EQ(run({c.address, c.folder}, output), 1) << c.address;
    EXPECT_EQ(output, c.line) << c.address << " -> " << c.folder;
    // A target that cannot be formed is known before anything is fetched.
    if (c.line == " FAIL invalid_directory_path\n") { EXPECT_EQ(server_.requests().size(), asked) << c.address; }
  }
  EXPECT_EQ(listing(root_), before);
  EXPECT_EQ(readFile(root_ / "secret"), "local file");
}

// The whole run is bounded by the time-limit setting: a server that drips a byte now and then
// (so no stall check ends the transfer) is given up at the limit, and nothing is left behind.
TEST_F(GuideFetchToolTest, ADrippingServerIsGivenUpAtTheSetTimeLimit) {
  // At one byte every 900 ms the 1000 bytes would need 900 s, far more than the 2 s set below.
  TestHttpServer::Reply drip{200, std::string(1000, 'g'), {}, false};
  drip.dripMs = 900;
  server_.serve("/en/drip.pdf", drip);
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run({server_.url("/en/drip.pdf"), folder_.string() + "/"}, output,
                {{GuideDownload::kTimeLimitVariable, "2"}}),
            1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(output, " FAIL no_web_data\n");
  EXPECT_GE(seconds, 1.5) << "the limit, not an early failure, ended it";
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_GE(GuideDownload::kTimeLimitSeconds, 60) << "the default leaves room for large guides";
  EXPECT_LE(GuideDownload::kTimeLimitSeconds, 300) << "and ends a dripping server within minutes";
}

// The peak of the resident memory of the running process `pid`, in kilobytes (0 once it ended).
long peakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel keeps this line as a high-water mark, so a peak between two samples is not
    // missed. The label is 6 characters long; std::stol then skips the blanks and stops before the
    // unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The document goes to its file as it comes: a large one never sits whole in the tool's memory.
TEST_F(GuideFetchToolTest, ALargeDocumentIsWrittenAsItComes) {
  // 96 MiB is 98304 kB, three times the 32768 kB allowed at the end, so a tool that held the whole
  // document could not pass.
  constexpr size_t kLarge = 96u * 1024u * 1024u;
  const std::string large = binaryDocument(kLarge);
  server_.serve("/en/large.pdf", {200, large, {}, false});
  ChildProcess tool;
  ASSERT_TRUE(tool.start(kTool, {server_.url("/en/large.pdf"), folder_.string() + "/"}));
  // Measured while it runs, up to its output line, which it writes once the file is complete.
  long peak = 0;
  // A round waits 20 ms for the output line and then samples, which gives at most 3000 rounds or
  // about a minute.
  for (int waited = 0; waited < 60000 && !tool.waitForOutput("\n", 20); waited += 20) {
    peak = std::max(peak, peakKilobytes(tool.pid()));
  }
  // Covers a tool that finished before the first sample; if it has already gone, the 0 returned
  // leaves the earlier peak standing.
  peak = std::max(peak, peakKilobytes(tool.pid()));
  EXPECT_EQ(tool.wait(), 0);
  const fs::path saved = folder_ / "large.pdf";
  EXPECT_EQ(tool.output(), "OK " + saved.string() + "\n");
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both documents on a difference.
  EXPECT_TRUE(readFile(saved) == large) << "the saved file differs from the document";
  EXPECT_EQ(listing(folder_), std::set<std::string>{saved.string()});
  EXPECT_GT(peak, 0) << "the tool was measured";
  EXPECT_LT(peak, 32 * 1024) << "kilobytes at the tool's peak, for a document of " << kLarge / 1024;
}

TEST_F(GuideFetchToolTest, TerminationEndsTheToolWithStatusZero) {
  // A server that takes the connection but never answers.
  int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose a free port, which getsockname reads back for the address below.
  sockaddr_in address = vantrel_test::loopbackAddress(0);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/guide.pdf";

  ChildProcess tool;
  ASSERT_TRUE(tool.start(kTool, {url, folder_.string() + "/"}));
  // Once its connection waits in the queue the tool is past its start-up.
  struct pollfd pending {silent, POLLIN, 0};
  // A listening socket becomes readable when a connection waits to be accepted. The kernel
  // completes the connection without accept(), so the tool is left waiting for a reply when the
  // signal arrives.
  ASSERT_EQ(poll(&pending, 1, 20000), 1);
  tool.signal(SIGTERM);
  EXPECT_EQ(tool.wait(), 0);
  EXPECT_EQ(tool.output(), "");
  EXPECT_TRUE(fs::is_empty(folder_));
  close(silent);
}

}  // namespace
