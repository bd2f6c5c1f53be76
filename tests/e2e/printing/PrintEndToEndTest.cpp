// Printing from the real program on an X server of the test's own, through the desktop's print
// dialog, to a CUPS scheduler of the test's own whose queues write what they print to files:
// the pages chosen, each naming the meter, in the colour the user chose reach the paper (CUPS
// picks the pages and is asked for black only in black and white); a job CUPS refuses is told to
// the user; no print file is left behind. devhubd serves a simulated meter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "EndToEndFixture.h"
#include "FileBytes.h"
#include "PrivateCups.h"
#include "ProcessStatus.h"
#include "RequiredTools.h"

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

const std::string kPatient = "Lindqvist";
// Whose reports they are, as every printed page names them: the patient and the meter's serial number.
const std::string kMeterOnPages = "Serial number: DOS4812073365";
const std::string kPrinter = "Ward";
const std::string kRefusing = "Quota";

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A printed page as poppler renders it: how many of its pixels carry colour.
struct PageLook {
  int pixels = 0;
  int coloured = 0;
};

// Renders every page of `pdf` at a low resolution (PPM) and counts its coloured pixels.
std::vector<PageLook> lookAtPages(const fs::path& pdf, const fs::path& folder) {
  std::string output;
  EXPECT_EQ(0, ChildProcess::run("/usr/bin/pdftoppm", {"-r", "30", pdf.string(), (folder / "page").string()}, {}, output)) << output;
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".ppm") pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  std::vector<PageLook> looks;
  for (const fs::path& page : pages) {
    std::istringstream in(readBytes(page));
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    PageLook look;
    for (int i = 0; i < width * height && in; ++i) {
      const int r = in.get(), g = in.get(), b = in.get();
      ++look.pixels;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 40) ++look.coloured;
    }
    looks.push_back(look);
    fs::remove(page);
  }
  return looks;
}

int pageCount(const fs::path& pdf) {
  std::string info;
  if (ChildProcess::run("/usr/bin/pdfinfo", {pdf.string()}, {}, info) != 0) return -1;
  std::smatch m;
  return std::regex_search(info, m, std::regex("Pages:\\s+([0-9]+)")) ? std::stoi(m[1]) : -1;
}

std::string pageText(const fs::path& pdf, int page) {
  std::string text;
  ChildProcess::run("/usr/bin/pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"}, {}, text);
  return text;
}

class PrintEndToEnd : public EndToEndFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/pdftoppm", "/usr/bin/pdfinfo", "/usr/bin/pdftotext"}));
    ASSERT_TRUE(PrivateCups::available());
    std::string error;
    ASSERT_TRUE(screen_.startDisplay(error)) << error;
    ASSERT_TRUE(cups_.start(error)) << error;
    ASSERT_TRUE(cups_.addQueue(kPrinter, true, error)) << error;
    ASSERT_TRUE(cups_.addQueue(kRefusing, false, error)) << error;
    ASSERT_TRUE(cups_.exhaustQuota(kRefusing, error)) << error << cups_.log();

    root_ = server_.root();
    ASSERT_NO_FATAL_FAILURE(layout_.layOut(root_, screen_, {"tmp"}));
    std::ofstream(root_ / "Library/Preferences/com.merinth.mal.dosalto", std::ios::binary) << "readMeter 1\r\n";
    ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log();
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(layout_.bus.string(), "meter1", layout_.scenario.string())) << meter_->output();
    program_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(program_->start("/bin/sh", loggedStart(kProgram, root_ / "program.log"),
                                programEnvironment({{"TMPDIR", (root_ / "tmp").string()}, {"CUPS_SERVER", cups_.server()}})));
  }

  void TearDown() override {
    if (keepScreenOnFailure()) {
      std::error_code ignored;
      fs::copy_file(root_ / "program.log", layout_.artefacts / "program.log", fs::copy_options::overwrite_existing, ignored);
      std::ofstream(layout_.artefacts / "cupsd.log") << cups_.log();
    }
    program_.reset();
    if (meter_) meter_->quit();
    if (server_.running()) { EXPECT_EQ(0, server_.stop()) << server_.log(); }
    cups_.stop();
    unsetenv("VANTREL_USB_BUS");
  }

  // Brings up the create reports screen through its item of the side panel; a click the
  // program did not take (it may still be settling after a read) is given again.
  void toCreateReports() {
    ASSERT_TRUE(screen_.waitUntil([&] {
      if (screen_.waitForText("Patient name on reports", "CustomLabel", 3000)) return true;
      auto item = screen_.waitFor([](const ScreenControl& c) { return c.text == "Create Reports" && c.width < 300; }, 3000);
      if (item) screen_.click(*item);
      return false;
    }, kWaitMs)) << "no create reports screen";
  }

  // The application's folder, where the print files are written.
  fs::path printFolder() const { return root_ / "Applications/Vantrel Obrixa"; }
  std::vector<std::string> printFilesLeft() const {
    std::vector<std::string> left;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(printFolder(), ignored)) {
      if (entry.path().extension() == ".pdf") left.push_back(entry.path().filename());
    }
    // The temporary folder holds the work folder and nothing of a print.
    for (const auto& entry : fs::directory_iterator(root_ / "tmp", ignored)) {
      if (entry.path().filename() != "Merinth") left.push_back(entry.path().filename());
    }
    return left;
  }

  // The print dialog, once it is up, with the keyboard.
  unsigned long waitForDialog(const std::string& picture) {
    const std::vector<unsigned long> dialogs = screen_.waitForWindowsTitled("^Print$", kWaitMs);
    EXPECT_FALSE(dialogs.empty()) << "no print dialog";
    if (dialogs.empty()) return 0;
    screen_.focus(dialogs.front());
    shoot(picture);
    return dialogs.front();
  }

  // Presses the dialog's Print (its key) until the dialog goes.
  void confirmDialog(unsigned long dialog) {
    EXPECT_TRUE(screen_.pressUntilGone(dialog, "^Print$", "alt+p", kWaitMs)) << "the print dialog stays";
  }

  // Waits for the queue's next completed job; what it printed, kept as an artefact.
  fs::path printed(int jobsBefore, const std::string& name) {
    EXPECT_TRUE(screen_.waitUntil([&] { return cups_.completedJobs(kPrinter) > jobsBefore; }, kWaitMs))
        << "no job completed on " << kPrinter << ": " << cups_.log();
    const fs::path kept = layout_.artefacts / (name + ".pdf");
    std::error_code ignored;
    fs::copy_file(cups_.outputOf(kPrinter), kept, fs::copy_options::overwrite_existing, ignored);
    return kept;
  }

  // An attribute of the printer's newest job as CUPS keeps it ("" when it has none).
  std::string jobAttribute(const std::string& name) const {
    const std::map<std::string, std::string> job = cups_.jobAttributes(cups_.lastJob(kPrinter));
    const auto found = job.find(name);
    return found == job.end() ? "" : found->second;
  }

  PrivateCups cups_;
  DevhubdServer server_;
  std::unique_ptr<DosaltoSimMeter> meter_;
  std::unique_ptr<ChildProcess> program_;
};

TEST_F(PrintEndToEnd, ReportsReachThePrinterAsChosenAndARefusedJobIsTold) {
  ASSERT_TRUE(screen_.waitForWindow(kMainWindow, kWaitMs)) << "the program shows no main window: " << readBytes(root_ / "program.log");
  ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs)) << "the meter was not read";
  toCreateReports();
  ASSERT_TRUE(screen_.waitForText(kPatient, "CustomTextField", kWaitMs)) << "the create reports screen shows no patient";
  shoot("0-create-reports");

  // The printing system's library and the PDF reader come with the first print, not before.
  const std::vector<std::string> printLibraries = {"libcups.so", "libpoppler-glib.so"};
  EXPECT_EQ(std::set<std::string>{}, loadedLibraries(program_->pid(), printLibraries));

  // 1. The snapshot, from the create reports screen's Print, in colour chosen in the dialog's
  //    own tab (the preference is black and white).
  int jobs = cups_.completedJobs(kPrinter);
  clickText("Print", "CustomButton");
  unsigned long dialog = waitForDialog("1-print-dialog");
  ASSERT_NE(0u, dialog);
  // While the dialog is up, the print files are written into the private folder, readable by
  // the user only.
  EXPECT_EQ(0700u, modeOf(printFolder()));
  for (const char* file : {"color.pdf", "blackAndWhite.pdf"}) {
    EXPECT_TRUE(screen_.waitUntil([&] { return modeOf(printFolder() / file) == 0600u; }, kWaitMs)) << file;
  }
  // The colour tab is the dialog's third; its rows: black and white, colour.
  for (const char* key : {"ctrl+Next", "ctrl+Next", "Tab", "Down"}) screen_.key(key);
  shoot("1-colour-tab");
  confirmDialog(dialog);
  fs::path pdf = printed(jobs, "1-snapshot-colour");
  ASSERT_EQ(1, pageCount(pdf));
  EXPECT_NE(pageText(pdf, 1).find("Snapshot"), std::string::npos) << pageText(pdf, 1);
  EXPECT_NE(pageText(pdf, 1).find(kMeterOnPages), std::string::npos) << pageText(pdf, 1);
  EXPECT_NE(pageText(pdf, 1).find(kPatient), std::string::npos) << pageText(pdf, 1);
  std::string info;
  ChildProcess::run("/usr/bin/pdfinfo", {pdf.string()}, {}, info);
  EXPECT_NE(info.find("612 x 792"), std::string::npos) << "not on the printer's letter paper: " << info;
  std::vector<PageLook> looks = lookAtPages(pdf, layout_.artefacts);
  ASSERT_EQ(1u, looks.size());
  EXPECT_GT(looks[0].coloured, looks[0].pixels / 50) << "the colour page printed grey";
  EXPECT_EQ(jobAttribute("print-color-mode"), "color");
  EXPECT_TRUE(printFilesLeft().empty()) << ::testing::PrintToString(printFilesLeft());
  EXPECT_EQ(std::set<std::string>(printLibraries.begin(), printLibraries.end()),
            loadedLibraries(program_->pid(), printLibraries));
  shoot("1-printed");

  // 2. A set of several pages from the viewer, black and white, pages 2 to the end.
  clickText("Modify", "CustomButton");
  auto logbook = screen_.waitForText("Logbook", "CustomLabel", kWaitMs);
  ASSERT_TRUE(logbook);
  auto tile = screen_.waitFor([&](const ScreenControl& c) {
    return c.type == "MyReportImageView" && logbook->centreX() >= c.x && logbook->centreX() < c.x + c.width;
  });
  ASSERT_TRUE(tile);
  ASSERT_TRUE(screen_.click(*tile));
  clickText("View on Screen", "CustomButton");
  const std::regex firstOfPages("1 / ([0-9]+)");
  auto counter = screen_.waitFor([&](const ScreenControl& c) { return std::regex_match(c.text, firstOfPages); }, kWaitMs);
  ASSERT_TRUE(counter);
  std::smatch m;
  std::regex_match(counter->text, m, firstOfPages);
  const int pages = std::stoi(m[1]);
  ASSERT_GE(pages, 3) << "the snapshot and logbook take several pages";
  jobs = cups_.completedJobs(kPrinter);
  clickText("Print", "CustomButton");
  dialog = waitForDialog("2-print-dialog");
  ASSERT_NE(0u, dialog);
  screen_.key("alt+e");
  screen_.type("2-" + std::to_string(pages));
  shoot("2-page-range");
  confirmDialog(dialog);
  pdf = printed(jobs, "2-set-black-and-white");
  ASSERT_EQ(pages - 1, pageCount(pdf));
  looks = lookAtPages(pdf, layout_.artefacts);
  ASSERT_EQ(static_cast<size_t>(pages - 1), looks.size());
  for (int page = 1; page < pages; ++page) {
    EXPECT_NE(pageText(pdf, page).find(kMeterOnPages), std::string::npos) << "page " << page;
    EXPECT_NE(pageText(pdf, page).find(kPatient), std::string::npos) << "page " << page;
    EXPECT_EQ(0, looks[page - 1].coloured) << "page " << page << " of black and white has colour";
  }
  EXPECT_NE(pageText(pdf, 1).find("Logbook"), std::string::npos) << "the range starts after the snapshot";
  // CUPS picked the pages from the whole set and was asked for black only.
  EXPECT_EQ(jobAttribute("page-ranges"), "2-" + std::to_string(pages));
  EXPECT_EQ(jobAttribute("print-color-mode"), "monochrome");
  EXPECT_TRUE(printFilesLeft().empty()) << ::testing::PrintToString(printFilesLeft());

  // 3. A queue that refuses the job: the user is told why, nothing is left.
  std::string error;
  ASSERT_TRUE(cups_.makeDefault(kRefusing, error)) << error;
  clickText("Print", "CustomButton");
  dialog = waitForDialog("3-print-dialog");
  ASSERT_NE(0u, dialog);
  confirmDialog(dialog);
  ASSERT_TRUE(screen_.waitForText("The report could not be printed.", "", kWaitMs)) << "the refusal is not told";
  EXPECT_TRUE(screen_.find("Quota limit reached.")) << "the printer's reason is not told";
  shoot("3-refused");
  EXPECT_TRUE(printFilesLeft().empty()) << ::testing::PrintToString(printFilesLeft());
  clickText("OK", "CustomButton");
  ASSERT_TRUE(screen_.waitUntil([&] { return !screen_.find("The report could not be printed."); }, kWaitMs));
}

}  // namespace
