#include "PrivateCups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Eventually.h"
#include "RequiredTools.h"

namespace vantrel_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDaemon = "/usr/sbin/cupsd";
constexpr const char* kTracer = "/usr/bin/strace";
constexpr const char* kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

PrivateCups::~PrivateCups() { stop(); }

::testing::AssertionResult PrivateCups::available() {
  return toolsPresent({kDaemon, "/usr/sbin/lpadmin", "/usr/sbin/cupsreject", "/usr/sbin/cupsaccept", "/usr/bin/lpstat", "/usr/bin/lp", "/usr/bin/cancel",
                       "/usr/bin/ipptool", kPdfDriver, "/usr/lib/cups/filter/pdftopdf"});
}

bool PrivateCups::start(std::string& error) {
  char name[] = "/tmp/vo-cups-XXXXXX";
  if (!mkdtemp(name)) {
    error = "no temporary folder";
    return false;
  }
  folder_ = name;
  socket_ = folder_ + "/cups.sock";
  for (const char* sub : {"conf", "spool", "cache", "state", "log", "out", "tmp"}) fs::create_directories(folder_ + "/" + sub);
  // The filters run as the scheduler's own user when it runs as root: they need the folders
  // they write to. Only this test's scheduler writes there.
  chmod((folder_ + "/tmp").c_str(), 01777);
  chmod((folder_ + "/out").c_str(), 0777);
  chmod(folder_.c_str(), 0755);
  std::ofstream(folder_ + "/conf/cupsd.conf") << "Listen " << socket_ << "\n"
                                              << "LogLevel info\nAccessLogLevel all\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                                 "ErrorPolicy abort-job\nJobRetryLimit 0\n"
                                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  std::ofstream(folder_ + "/conf/cups-files.conf")
      << "FileDevice Yes\n"
      << "ServerRoot " << folder_ << "/conf\n"
      << "RequestRoot " << folder_ << "/spool\n"
      << "CacheDir " << folder_ << "/cache\n"
      << "StateDir " << folder_ << "/state\n"
      << "TempDir " << folder_ << "/tmp\n"
      << "ErrorLog " << folder_ << "/log/error_log\n"
      << "AccessLog " << folder_ << "/log/access_log\n"
      << "PageLog " << folder_ << "/log/page_log\n"
      << "Printcap " << folder_ << "/printcap\n"
      << "SystemGroup root\n";
  daemon_ = std::make_unique<ChildProcess>();
  if (!daemon_->start(kDaemon, {"-f", "-c", folder_ + "/conf/cupsd.conf", "-s", folder_ + "/conf/cups-files.conf"})) {
    error = "cupsd does not start";
    return false;
  }
  std::string output;
  if (!eventually([&] { return tool("/usr/bin/lpstat", {"-r"}, output) == 0 && output.find("is running") != std::string::npos; },
                  60000, 50)) {
    error = "cupsd did not come up: " + output + log() + daemon_->output();
    return false;
  }
  return true;
}

void PrivateCups::stop() {
  if (tracer_) {  // lets the scheduler go on by itself
    tracer_->signal(SIGTERM);
    tracer_->wait(30000);
    tracer_.reset();
  }
  if (daemon_) {
    daemon_->signal(SIGTERM);
    daemon_->wait(30000);
    daemon_.reset();
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
}

int PrivateCups::tool(const std::string& program, const std::vector<std::string>& arguments, std::string& output) const {
  return ChildProcess::run(program, arguments, {{"CUPS_SERVER", socket_}}, output);
}

bool PrivateCups::addQueue(const std::string& name, bool makeDefault, std::string& error) {
  if (tool("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", "file://" + outputOf(name), "-P", kPdfDriver}, error) != 0) return false;
  return !makeDefault || this->makeDefault(name, error);
}

bool PrivateCups::addBrokenQueue(const std::string& name, std::string& error) {
  const std::string device = "file://" + folder_ + "/missing/" + name + ".pdf";
  return tool("/usr/sbin/lpadmin", {"-p", name, "-E", "-v", device, "-P", kPdfDriver}, error) == 0;
}

bool PrivateCups::makeDefault(const std::string& name, std::string& error) {
  return tool("/usr/sbin/lpadmin", {"-d", name}, error) == 0;
}

bool PrivateCups::exhaustQuota(const std::string& name, std::string& error) {
  if (tool("/usr/sbin/lpadmin", {"-p", name, "-o", "job-k-limit=1", "-o", "job-quota-period=86400"}, error) != 0) return false;
  const std::string seed = folder_ + "/seed.txt";
  std::ofstream(seed) << "a job that uses up the quota\n";
  if (tool("/usr/bin/lp", {"-d", name, seed}, error) != 0) return false;
  if (!eventually([&] { return completedJobs(name) >= 1; }, 60000, 50)) {
    error = "the quota's own job did not complete";
    return false;
  }
  return true;
}

bool PrivateCups::setAccepting(const std::string& name, bool accepting, std::string& error) {
  return tool(accepting ? "/usr/sbin/cupsaccept" : "/usr/sbin/cupsreject", {name}, error) == 0;
}

int PrivateCups::completedJobs(const std::string& name) const {
  std::string output;
  if (tool("/usr/bin/lpstat", {"-W", "completed", "-o", name}, output) != 0) return -1;
  int count = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "-", 0) == 0) ++count;
  }
  return count;
}

bool PrivateCups::busy(const std::string& name) const {
  std::string output;
  tool("/usr/bin/lpstat", {"-W", "not-completed", "-o", name}, output);
  return output.find(name + "-") != std::string::npos;
}

int PrivateCups::lastJob(const std::string& name) const {
  std::string output;
  if (tool("/usr/bin/lpstat", {"-W", "all", "-o", name}, output) != 0) return 0;
  int newest = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "-", 0) == 0) newest = std::max(newest, std::atoi(line.c_str() + name.size() + 1));
  }
  return newest;
}

std::map<std::string, std::string> PrivateCups::jobAttributes(int id) const {
  std::string output;
  std::map<std::string, std::string> attributes;
  if (tool("/usr/bin/ipptool", {"-tv", uriOf("/jobs/" + std::to_string(id)), "get-job-attributes.test"}, output) != 0)
    return attributes;
  const std::regex line("^\\s+([a-z0-9-]+) \\([^)]*\\) = (.*)$");
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) attributes.emplace(m[1], m[2]);
  }
  return attributes;
}

std::string PrivateCups::log() const { return readAll(folder_ + "/log/error_log"); }

}  // namespace vantrel_test

namespace vantrel_test {

bool PrivateCups::addHistory(const std::string& name, int count, std::string& error) {
  const std::string file = folder_ + "/history.txt";
  std::ofstream(file) << "an old job\n";
  // Held, so that none is printed; then all cancelled at once.
  for (int i = 0; i < count; ++i) {
    if (tool("/usr/bin/lp", {"-d", name, "-H", "indefinite", file}, error) != 0) return false;
  }
  return tool("/usr/bin/cancel", {"-a", name}, error) == 0;
}

bool PrivateCups::cancelJob(int id, std::string& error) {
  return tool("/usr/bin/cancel", {std::to_string(id)}, error) == 0;
}

bool PrivateCups::logLate(std::string& error) {
  if (const ::testing::AssertionResult present = toolsPresent({kTracer}); !present) {
    error = present.message();
    return false;
  }
  tracer_ = std::make_unique<ChildProcess>();
  const std::vector<std::string> arguments = {"-p", std::to_string(daemon_->pid()), "-o", "/dev/null", "-P", folder_ + "/log/access_log",
                                              "-e", "trace=write", "-e", "inject=write:delay_enter=300ms"};
  if (!tracer_->start(kTracer, arguments) || !tracer_->waitForOutput(" attached")) {
    error = "strace does not hold the scheduler: " + tracer_->output();
    return false;
  }
  return true;
}

void PrivateCups::pause() {
  if (daemon_) daemon_->signal(SIGSTOP);
}

void PrivateCups::resume() {
  if (daemon_) daemon_->signal(SIGCONT);
}

std::string PrivateCups::uriOf(const std::string& resource) const {
  // The scheduler's socket in an ipp URI: its path with every '/' written %2F.
  std::string host;
  for (char c : socket_) host += c == '/' ? std::string("%2F") : std::string(1, c);
  return "ipp://" + host + resource;
}

bool PrivateCups::markAccessLog(size_t& offset, std::string& error) {
  // A resource of its own, so that its line is told from any other.
  const std::string resource = "/marks/" + std::to_string(++marks_);
  std::string output;
  tool("/usr/bin/ipptool", {"-t", uriOf(resource), "get-printers.test"}, output);
  const std::string request = "\"POST " + resource + " HTTP/";
  const bool logged = eventually([&] {
    const std::string all = readAll(folder_ + "/log/access_log");
    const size_t at = all.find(request);
    const size_t end = at == std::string::npos ? at : all.find('\n', at);
    if (end == std::string::npos) return false;
    offset = end + 1;
    return true;
  }, 60000, 20);
  if (!logged) error = "the scheduler did not log the mark " + resource + ": " + output;
  return logged;
}

std::vector<std::string> PrivateCups::operationsSince(size_t offset) const {
  // Each request's line ends in its operation and the status answered:
  // ... "POST / HTTP/1.1" 200 154 Get-Job-Attributes successful-ok
  const std::string all = readAll(folder_ + "/log/access_log");
  std::istringstream lines(offset < all.size() ? all.substr(offset) : std::string());
  const std::regex request(" HTTP/[0-9.]+\" [0-9]+ [0-9]+ ([A-Za-z-]+) [a-z-]+$");
  std::vector<std::string> operations;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, request)) operations.push_back(m[1]);
  }
  return operations;
}

}  // namespace vantrel_test
