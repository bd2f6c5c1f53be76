#include "MALTAppConfig.h"

#include <syslog.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "PreferredLanguage.h"
#include "VantrelPath.h"
#include "fileio.h"

namespace {

constexpr const char* kEnglishTable = "EN_US_App_Strings";
// The English of a European build, which ships no US English table.
constexpr const char* kBritishTable = "EN_GB_App_Strings";
constexpr const char* kInstalledBundle = "/Applications/Vantrel Obrixa/Vantrel Obrixa.app";

// The string tables by the user's first preferred language, compared whole.
struct LanguageRow {
  const char* language;
  const char* table;
};
constexpr LanguageRow kLanguageTable[] = {
    {"en", "EN_US_App_Strings"}, {"en-GB", "EN_GB_App_Strings"}, {"fr", "FR_FR_App_Strings"},
    {"fr-CA", "FR_CA_App_Strings"}, {"de", "DE_DE_App_Strings"}, {"nl", "NL_NL_App_Strings"},
    {"it", "IT_IT_App_Strings"}, {"es", "ES_US_App_Strings"}, {"es-ES", "ES_ES_App_Strings"},
};

const char* tableOf(const std::string& language) {
  for (const LanguageRow& row : kLanguageTable) {
    if (language == row.language) return row.table;
  }
  return nullptr;
}

std::string tablePath(const std::string& bundlePath, const std::string& table) {
  return bundlePath + "/Contents/Resources/lang/" + table + ".xml";
}

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Adds the texts of one table; false when the table is not in the bundle.
bool mergeTable(const std::string& path, XMLparser::Dictionary& into) {
  if (!isFile(path)) return false;
  std::optional<XMLparser::Dictionary> table = XMLparser().getTagFromXMLFile(path, "Id", "Value");
  if (!table) return false;
  for (auto& [key, text] : *table) into[key] = std::move(text);
  return true;
}

// One log line: line ends and other control characters of a text become blanks; every other
// byte (UTF-8 letters included) stays as it is.
std::string oneLine(const char* text) {
  std::string line = text != nullptr ? text : "";
  for (char& c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return line;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The background thread that reads the texts and raises removal alerts. The string table is a
// file of the installed application whose reading and parsing may take a while on a slow or
// busy disk; the main run loop, which carries every meter, timer and client answer, must never
// wait for it, so the work is handed over here. It is made on first use and kept for the life
// of the process.
class AlertWorker {
 public:
  static AlertWorker& shared() {
    static AlertWorker* worker = new AlertWorker();
    return *worker;
  }
  void post(std::function<void()> work) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
    work_.push_back(std::move(work));
    ++unfinished_;
    wake_.notify_all();
  }
  void waitIdle() {
    std::unique_lock<std::mutex> guard(mutex_);
    idle_.wait(guard, [this] { return unfinished_ == 0; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> guard(mutex_);
    for (;;) {
      wake_.wait(guard, [this] { return !work_.empty(); });
      std::function<void()> work = std::move(work_.front());
      work_.pop_front();
      guard.unlock();
      work();
      guard.lock();
      if (--unfinished_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> work_;
  size_t unfinished_ = 0;
  std::thread thread_;
};

}  // namespace

MALTAppConfig::MALTAppConfig() : MALTAppConfig(applicationBundlePath(), vantrel::preferredLanguageTag()) {}

MALTAppConfig::MALTAppConfig(const std::string& bundlePath, const std::string& preferredLanguage) {
  std::error_code error;
  if (!std::filesystem::is_directory(bundlePath, error)) {
    eprintf(1, "Could not find the application bundle\n");
    return;
  }
  if (preferredLanguage.empty()) return;
  const std::string table = stringTableFor(preferredLanguage);
  // English first, so that a language without a table of its own, or a text its table lacks,
  // shows in English as everywhere else in the suite.
  Dictionary texts;
  bool found = mergeTable(tablePath(bundlePath, kBritishTable), texts);
  found = mergeTable(tablePath(bundlePath, kEnglishTable), texts) || found;
  if (table != kEnglishTable) found = mergeTable(tablePath(bundlePath, table), texts) || found;
  if (found) configValuesDictionary_ = std::move(texts);
}

std::optional<std::string> MALTAppConfig::getValueOfKey(const std::string& key) const {
  if (!configValuesDictionary_) return std::nullopt;
  auto found = configValuesDictionary_->find(key);
  if (found == configValuesDictionary_->end()) return std::nullopt;
  return found->second;
}

// The environment gives a language with its region ("de-DE", "en-US") where the system's own
// list of preferred languages names only the language unless a regional table is wanted: a tag
// that matches no row whole is looked up once more by its language alone.
std::string MALTAppConfig::stringTableFor(const std::string& preferredLanguage) {
  if (const char* table = tableOf(preferredLanguage)) return table;
  if (const char* table = tableOf(preferredLanguage.substr(0, preferredLanguage.find('-')))) return table;
  return kEnglishTable;
}

std::string MALTAppConfig::applicationBundlePath() {
  if (const char* configured = std::getenv("VANTREL_BUNDLE"); configured != nullptr && *configured != '\0') {
    std::string path = configured;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  if (vantrel::rootPrefix().empty()) return vantrel::installedBundlePath();
  return vantrel::rootPath(kInstalledBundle);
}

// Nothing waits for the user here, so there is no earlier alert still up to take down: each
// alert is one entry of the system log (and of the server's log when that is not the system
// log already).
void displayError(const char* title, const char* message) {
  if (message == nullptr || *message == '\0') return;
  const std::string heading = oneLine(title);
  const std::string text = isBlank(heading) ? oneLine(message) : heading + ": " + oneLine(message);
  if (!detach) eprintfSystemLog(LOG_WARNING, "Alert: %s\n", text.c_str());
  eprintf(1, "Alert: %s\n", text.c_str());
}

void showRemovalAlert() {
  // Where the texts are and for which language is settled here, on the caller's thread, from
  // the environment as it stands at the removal; the reading is left to the worker.
  AlertWorker::shared().post([bundle = MALTAppConfig::applicationBundlePath(),
                              language = vantrel::preferredLanguageTag()] {
    MALTAppConfig texts(bundle, language);
    if (std::optional<std::string> text = texts.getValueOfKey(kRemovalDuringUpdateTextId)) {
      displayError(" ", text->c_str());
    }
  });
}

void waitForRemovalAlerts() { AlertWorker::shared().waitIdle(); }
