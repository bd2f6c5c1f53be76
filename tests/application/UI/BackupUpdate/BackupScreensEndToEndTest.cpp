// The backup and restore screen as a person uses it, against a real devhubd and a simulated
// meter started by the test: File -> Save backup, the meter's name changed in the profile editor,
// Restore from the file with its preview and confirmation, and what the meter holds afterwards
// (read back from the simulator). Files that do not fit and saves or writes that fail each get
// their alert and change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CapturedLog.h"
#include "AlertBox.h"
#include "AppConfig.h"
#include "AppHarness.h"
#include "MeterScreensEndToEnd.h"
#include "BackUpScreenView.h"
#include "BackupChecksum.h"
#include "BackupTestDevice.h"
#include "CSaveBackup.h"
#include "DataExportCommand.h"
#include "DevhubdServer.h"
#include "DeviceDataMutex.h"
#include "DosaltoScenario.h"
#include "DosaltoSimMeter.h"
#include "GlobalVariableClass.h"
#include "HeadlessBackend.h"
#include "KeyedArchiver.h"
#include "MyStatusBar.h"
#include "OQMALClient.h"
#include "Profile.h"
#include "Timer.h"
#include "stBackupDeviceObject.h"
#include "stDeviceObject.h"


using namespace meter_screens_test;

namespace {

// Answers the windows of the backup screen as a person would, a look every 20 ms also inside
// their modal loops: what each showed (kept as pictures too) and which button it got.
class WindowWatcher {
 public:
  // The common run loop modes let the timer fire while a modal window is open. Without that, the
  // click that opens such a window would wait for an answer that never comes. A null view is
  // allowed and limits the watcher to the export alert.
  explicit WindowWatcher(std::shared_ptr<BackUpScreenView> view = nullptr, bool restoreInPreview = true)
      : view_(std::move(view)), restoreInPreview_(restoreInPreview) {
    timer_ = kit::Timer::scheduled(0.02, true, [this](kit::Timer&) { look(); }, kit::CommonRunLoopModes);
  }
  // The timer's callback holds a plain pointer to this watcher, so it has to be stopped before the
  // watcher is gone.
  ~WindowWatcher() { timer_->invalidate(); }

  // One look answers at most one alert or preview and then returns; whatever opens next is left
  // for a later look. The export alert comes before the test for a view because the export has no
  // backup screen.
  void look() {
    if (answer(DataExportCommand::failureAlert(), "export-failed", exportFailures)) return;
    if (!view_) return;
    if (BackUpScreenWindow* preview = view_->meterSettingsWindow(); preview != nullptr && preview->isOpen()) {
      // Texts, pictures and overlaps are all taken before the click, since either button ends the
      // preview.
      previewTexts = AppHarness::labelTexts(preview->window().contentView());
      AppHarness::writePNG(preview->window(), "restore-preview");
      writePreviewPages(*preview);
      previewOverlaps = overlappingTexts(*preview->scrollView().documentView());
      AppHarness::click(restoreInPreview_ ? preview->restoreButton() : preview->cancelButton());
      return;
    }
    if (answer(view_->alert(), "confirmation", confirmation)) return;
    if (answer(view_->alertN(), "refused", refusals)) return;
    if (answer(view_->saveErrorAlert(), "save-error", saveErrors)) return;
    SaveProgressWindows* windows = view_->restoreWindows();
    if (windows == nullptr) return;
    if (ProgressBar* progress = windows->progressBar(); progress != nullptr && progress->isRunning()) {
      // A header is recorded only when it differs from the last one, so the list shows the stages
      // in order and not one entry per look. Seeing A, A, B gives two entries and two pictures,
      // numbered 1 and 2.
      const std::string header = progress->objHeaderLabel().stringValue();
      if (progressHeaders.empty() || progressHeaders.back() != header) {
        progressHeaders.push_back(header);
        AppHarness::writePNG(progress->progressWindow(), "restore-progress-" + std::to_string(progressHeaders.size()));
      }
    }
    answer(windows->failureAlert(), "restore-failed", writeFailures);
  }

  // The whole preview document, a picture per scrolled page, back at its top afterwards.
  static void writePreviewPages(BackUpScreenWindow& preview) {
    kit::ScrollView& scroll = preview.scrollView();
    const double page = scroll.documentVisibleRect().height;
    const double total = scroll.documentView()->frame().height;
    int n = 0;
    // Each step scrolls by one visible height until the end of the document has been shown: a
    // document 1000 high with a page of 400 gives pictures at 0, 400 and 800. The limit of 50 ends
    // the loop even if the page height were 0 and y never grew.
    for (double y = 0; n < 50; y += page) {
      scroll.scrollToPoint({0, y});
      AppHarness::writePNG(preview.window(), "restore-preview-page-" + std::to_string(++n));
      if (y + page >= total) break;
    }
    scroll.scrollToTop();
  }

  // Texts of the preview document that run into a text beside them on the same line, as
  // "left / right": a title wider than its column, or a value drawn over a title.
  static std::vector<std::string> overlappingTexts(kit::View& document) {
    std::vector<std::string> overlaps;
    const std::vector<kit::Label*> labels = AppHarness::findViews<kit::Label>(document);
    for (kit::Label* left : labels) {
      for (kit::Label* right : labels) {
        const kit::Rect a = left->frame(), b = right->frame();
        // Two labels share a line when their vertical ranges really intersect. Ranges that only
        // touch do not count: a row from 0 to 20 and one starting at 20 are separate lines.
        const bool sameLine = a.y < b.y + b.height && b.y < a.y + a.height;
        // The pair loop meets each two labels in both orders; skipping a.x > b.x keeps the one
        // where the first label is further left. Empty labels draw nothing and cannot collide.
        if (left == right || !sameLine || a.x > b.x || left->stringValue().empty() || right->stringValue().empty()) continue;
        // The width of the drawn text counts, not that of the label's frame. A text at 10 that is
        // 120 wide reaches 130 and runs into a label at 100. Labels starting at the same x on one
        // line overlap whatever their width.
        if (a.x == b.x || a.x + left->textSize().width > b.x)
          overlaps.push_back(left->stringValue() + " / " + right->stringValue());
      }
    }
    return overlaps;
  }

  std::vector<std::string> previewOverlaps;
  // An empty list means the window was never seen. For the alerts a list has exactly two entries,
  // the message and the custom message, so a size of 2 in the tests means one alert was shown, not
  // two.
  std::vector<std::string> previewTexts, confirmation, refusals, saveErrors, writeFailures, progressHeaders, exportFailures;

 private:
  // Records an open alert's two messages and presses its first button.
  static bool answer(AlertBox* alert, const std::string& picture, std::vector<std::string>& seen) {
    if (alert == nullptr || !alert->isOpen()) return false;
    // The messages are read before the click that closes the alert. Assigning replaces earlier
    // texts, so with several alerts of one kind the last one is kept.
    seen = {alert->alertMessageLabel()->stringValue(), alert->customMessageLabel()->stringValue()};
    AppHarness::writePNG(*alert->alertWindow(), picture);
    AppHarness::click(*alert->firstButton());
    return true;
  }

  std::shared_ptr<BackUpScreenView> view_;
  bool restoreInPreview_;
  std::shared_ptr<kit::Timer> timer_;
};

class BackupScreensEndToEnd : public MeterScreensEndToEnd {
 protected:
  // A backup of this meter (the screens' copy) with `change` made to it, trailer and all.
  static std::string craftedBackup(const std::function<void(stBackupDeviceObject&)>& change) {
    auto backup = std::make_unique<stBackupDeviceObject>();
    // The backup starts from the screens' copy of the connected meter, so it fits that meter in
    // everything except what the change alters. The trailer is added last and therefore matches
    // the altered archive.
    backup->copyFromDevice(stDeviceObject::sharedDevObj());
    change(*backup);
    KeyedArchiver archiver({"stBackupDeviceObject", "stValidate", "NSObject"});
    backup->encodeFieldsWithCoder(archiver);
    return BackupChecksum::withTrailer(archiver.finishEncoding(stBackupDeviceObject::kRootKey));
  }
};

TEST_F(BackupScreensEndToEnd, SavedBackupPutsTheOldNameBackOnTheMeter) {
  const std::string original = meterModel().firstName;
  // Later checks look for "Maria" as a literal, so a simulator that starts with another name stops
  // the test here.
  ASSERT_EQ(original, "Maria");
  const std::string path = backupPath();
  saveBackupFromTheMenu(path);
  const std::string file = backup_test::readFile(path);
  EXPECT_GT(BackupChecksum::verifiedArchiveLength(file), 0u) << "the trailer verifies";
  EXPECT_EQ(AppHarness::screenModelName(), "MeterReadyToUseScreenModel") << "the menu's save shows no screen";

  // The meter gets another name after the save; otherwise a restore that did nothing would look
  // the same as one that worked.
  changeNameInTheProfile("Ingrid");
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  const std::vector<std::string> screenTexts = AppHarness::labelTexts(app_.mainWindow().contentView());
  EXPECT_TRUE(contains(screenTexts, text(1246)));
  EXPECT_TRUE(contains(screenTexts, text(1241)));
  EXPECT_FALSE(anyMissingText(screenTexts));
  AppHarness::writePNG(app_.mainWindow(), "1-backup-screen");

  WindowWatcher watcher(view);
  // The answer has to be in place before the click, because the file panel, the preview and the
  // confirmation all run inside it. When click returns, the watcher already holds what they
  // showed.
  panelAnswer_ = path;
  AppHarness::click(view->restoreSettingsButton());
  const kit::FilePanelRequest& asked = panelRequests_.back();
  EXPECT_EQ(asked.kind, kit::FilePanelRequest::Kind::Open);
  EXPECT_EQ(asked.allowedTypes, std::vector<std::string>{"mrx"});
  EXPECT_FALSE(asked.allowsMultipleSelection);

  // The preview showed the backup's name, not the meter's; every row has its text.
  EXPECT_TRUE(contains(watcher.previewTexts, "Maria"));
  EXPECT_FALSE(contains(watcher.previewTexts, "Ingrid"));
  EXPECT_TRUE(contains(watcher.previewTexts, "Maria.mrx"));
  EXPECT_FALSE(anyMissingText(watcher.previewTexts));
  EXPECT_TRUE(watcher.previewOverlaps.empty()) << ::testing::PrintToString(watcher.previewOverlaps);
  EXPECT_EQ(watcher.confirmation, (std::vector<std::string>{text(1081), text(1235)}));
  EXPECT_TRUE(watcher.refusals.empty());
  EXPECT_TRUE(watcher.writeFailures.empty());
  // The meter-updated screen follows the progress window's completion display.
  ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "MeterHasBeenUpdatedScreenModel"; }));
  EXPECT_EQ(view->lastRestoreResult(), WriteBackController::Result::Saved);
  // The assertion protects front() below from an empty list.
  ASSERT_FALSE(watcher.progressHeaders.empty());
  EXPECT_EQ(watcher.progressHeaders.front(), text(1835));

  // The name is checked in two places: in the simulator, which shows that the restore reached the
  // meter, and in the screens' copy, which shows that the application took it over.
  EXPECT_EQ(meterModel().firstName, original) << "the meter holds the backed-up name again";
  EXPECT_EQ(uiFirstName(), original);
  AppHarness::writePNG(app_.mainWindow(), "2-meter-updated");
}

// A first name with a blank, as the profile saved it to the meter, goes into the backup, its
// file name and its preview whole, and the restore puts it back on the meter as it was.
TEST_F(BackupScreensEndToEnd, ANameWithABlankSurvivesBackupAndRestore) {
  changeNameInTheProfile("Mary Ann");
  const std::string suggested = CSaveBackup::GetFileNameSuggestion(stDeviceObject::sharedDevObj());
  // rfind with position 0 tests for a prefix only, so the date that ends the suggested name does
  // not matter.
  EXPECT_EQ(suggested.rfind("Lindqvist_Mary Ann_E_", 0), 0u) << suggested;
  const std::string path = app_.root().path() + "/Mary Ann.mrx";
  saveBackupFromTheMenu(path);
  const std::string file = backup_test::readFile(path);
  ASSERT_GT(BackupChecksum::verifiedArchiveLength(file), 0u);
  // The raw bytes are searched without decoding the archive, which works because a binary property
  // list stores ASCII strings as plain bytes.
  EXPECT_NE(file.find("Mary Ann"), std::string::npos) << "the backup holds the name with its blank";

  changeNameInTheProfile("Ingrid");
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  WindowWatcher watcher(view);
  panelAnswer_ = path;
  AppHarness::click(view->restoreSettingsButton());
  EXPECT_TRUE(contains(watcher.previewTexts, "Mary Ann")) << ::testing::PrintToString(watcher.previewTexts);
  ASSERT_TRUE(waitFor([] { return AppHarness::screenModelName() == "MeterHasBeenUpdatedScreenModel"; }));
  EXPECT_TRUE(watcher.writeFailures.empty());
  EXPECT_EQ(meterModel().firstName, "Mary Ann") << "the meter holds the backed-up name again";
  EXPECT_EQ(uiFirstName(), "Mary Ann");
  // Plugging the meter in again forces a fresh read, so the name checked next comes from the meter
  // and not from what the restore left in the screens' copy.
  replugAndWaitForRead();
  EXPECT_EQ(uiFirstName(), "Mary Ann") << "and the next read of the meter gives it back";
}

TEST_F(BackupScreensEndToEnd, CancelInThePreviewWritesNothing) {
  const std::string path = backupPath();
  saveBackupFromTheMenu(path);
  changeNameInTheProfile("Ingrid");
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  // With false the watcher presses the preview's cancel button. Neither the confirmation nor the
  // restore's progress windows may follow, and the meter keeps the newer name.
  WindowWatcher watcher(view, /*restoreInPreview=*/false);
  panelAnswer_ = path;
  AppHarness::click(view->restoreSettingsButton());
  EXPECT_TRUE(contains(watcher.previewTexts, "Maria"));
  EXPECT_TRUE(watcher.confirmation.empty());
  EXPECT_EQ(view->restoreWindows(), nullptr);
  EXPECT_EQ(meterModel().firstName, "Ingrid");
  EXPECT_EQ(AppHarness::currentPiece<BackUpScreenView>(), view.get());
}

TEST_F(BackupScreensEndToEnd, FilesThatDoNotFitTheMeterAreRefusedBeforeAnythingIsCopied) {
  const std::string good = backupPath();
  saveBackupFromTheMenu(good);
  changeNameInTheProfile("Ingrid");
  const std::string file = backup_test::readFile(good);
  // Backups of this meter with one setting of another meter.
  const auto crafted = craftedBackup;
  std::string damaged = file;
  // Only the last byte of the trailer changes, so the archive itself is whole and the checksum
  // alone has to refuse it.
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first two files fail the checksum. The others carry a correct trailer: three hold one
  // setting that differs from the connected meter, and the last has a count outside the allowed
  // range. All of them end in the same alert.
  const Case cases[] = {
      {"trailer changed", damaged},
      {"cut short", file.substr(0, file.size() / 2)},
      {"other glucose unit", crafted([](stBackupDeviceObject& b) { b.nGluUnits_$gunits = b.nGluUnits_$gunits ? 0 : 1; })},
      {"other language", crafted([](stBackupDeviceObject& b) { b.nLanguageID_$lang += 1; })},
      {"other calculator icon", crafted([](stBackupDeviceObject& b) { b.nInsCalIconStatus_$inslock ^= 1; })},
      {"13 reminders", crafted([](stBackupDeviceObject& b) { b.nReminderCount$getrmndr = 13; })},
  };
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = app_.root().path() + "/refused.mrx";
    backup_test::writeFile(path, c.bytes);
    // A new watcher for each file starts with empty lists, so an alert seen for an earlier file
    // cannot pass for this one.
    WindowWatcher watcher(view);
    panelAnswer_ = path;
    AppHarness::click(view->restoreSettingsButton());
    EXPECT_EQ(watcher.refusals, (std::vector<std::string>{text(1240), text(1300)}));
    EXPECT_TRUE(watcher.previewTexts.empty()) << "no preview of a refused file";
    // The restore's windows are created only once a restore goes ahead, so a null pointer here
    // shows that it was stopped earlier.
    EXPECT_EQ(view->restoreWindows(), nullptr) << "nothing written";
    EXPECT_EQ(uiFirstName(), "Ingrid");
    EXPECT_EQ(backup_test::readFile(path), c.bytes) << "the file is left as it was";
  }
  // What is no regular file is refused at once (a FIFO no one writes to never holds the
  // window), and the log says what it was.
  const std::string fifo = app_.root().path() + "/fifo.mrx";
  // The link points to the good backup, so it is refused for being a link and not for its content.
  const std::string link = app_.root().path() + "/link.mrx";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  for (const auto& [path, logged] : {std::pair{fifo, "the file is not a regular file"}, std::pair{link, "the file is a link"}}) {
    SCOPED_TRACE(path);
    WindowWatcher watcher(view);
    panelAnswer_ = path;
    // The alert has the same text for every refusal, so only the log tells the two reasons apart.
    // Capturing has to start before the click that triggers the refusal.
    vantrel_test::captureLog();
    AppHarness::click(view->restoreSettingsButton());
    const std::string log = vantrel_test::capturedLog();
    EXPECT_EQ(watcher.refusals, (std::vector<std::string>{text(1240), text(1300)}));
    EXPECT_NE(log.find(std::string("Restore refused: ") + logged), std::string::npos) << log;
    EXPECT_EQ(view->restoreWindows(), nullptr) << "nothing written";
  }
  EXPECT_EQ(meterModel().firstName, "Ingrid");
  EXPECT_EQ(AppHarness::currentPiece<BackUpScreenView>(), view.get());
}

TEST_F(BackupScreensEndToEnd, ARestoreTheMeterRefusesEndsInTheFailureAlertAndKeepsTheScreensCopy) {
  const std::string path = backupPath();
  saveBackupFromTheMenu(path);
  changeNameInTheProfile("Ingrid");
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  // The fault is set after the name change, because that change also writes the name to the meter
  // and has to succeed first.
  meter_->control("dfault fail:ptname:10");
  WindowWatcher watcher(view);
  panelAnswer_ = path;
  AppHarness::click(view->restoreSettingsButton());
  EXPECT_EQ(watcher.writeFailures.size(), 2u);
  EXPECT_EQ(watcher.writeFailures.front(), text(1512));
  EXPECT_NE(view->lastRestoreResult(), WriteBackController::Result::Saved);
  // The screens' copy may take the backup's values only after the meter has accepted them, so a
  // failed restore leaves both with the newer name.
  EXPECT_EQ(uiFirstName(), "Ingrid") << "the screens' copy waits for the meter";
  EXPECT_EQ(meterModel().firstName, "Ingrid");
  EXPECT_EQ(AppHarness::currentPiece<BackUpScreenView>(), view.get()) << "the user stays on the backup screen";
  // A failed restore must not leave the saving status or unsaved changes behind: the status bar
  // shows the connected meter again and the state is not dirty.
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusConnectedWithChecks);
  EXPECT_FALSE(state().dirty);
  AppHarness::writePNG(app_.mainWindow(), "after-failed-restore");
}

// The meter link takes a restore in parts; one part it refuses (a reminder that names no text)
// must end the whole restore in the failure alert, never in "meter updated".
TEST_F(BackupScreensEndToEnd, ARestoreWithAPartTheMeterLinkRefusesEndsInTheFailureAlert) {
  changeNameInTheProfile("Ingrid");
  const std::string path = app_.root().path() + "/reminder-without-text.mrx";
  backup_test::writeFile(path, craftedBackup([](stBackupDeviceObject& b) {
    // The backup is made from the screens' copy, which already says "Ingrid". Setting another name
    // makes it visible in the last check whether any part of the refused restore was taken over.
    std::strcpy(b.sz_FirstName_$ptname, "Maria");
    // One reminder is in use and its text index is 0. These values pass the checks on the file, so
    // the refusal comes only when the restore is sent to the meter.
    b.nReminderCount$getrmndr = 1;
    b.nReminderType_$rmndr[0] = 1;
    b.nReminderStringIndex_$rmndr[0] = 0;
    b.nReminderStrCount = 5;
  }));
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  WindowWatcher watcher(view);
  panelAnswer_ = path;
  AppHarness::click(view->restoreSettingsButton());
  // The preview appearing shows that the file itself was accepted and the failure below belongs to
  // the writing.
  EXPECT_TRUE(contains(watcher.previewTexts, "Maria"));
  ASSERT_EQ(watcher.writeFailures.size(), 2u);
  EXPECT_EQ(watcher.writeFailures.front(), text(1512));
  EXPECT_NE(view->lastRestoreResult(), WriteBackController::Result::Saved);
  EXPECT_NE(AppHarness::screenModelName(), "MeterHasBeenUpdatedScreenModel");
  EXPECT_EQ(AppHarness::currentPiece<BackUpScreenView>(), view.get()) << "the user stays on the backup screen";
  EXPECT_EQ(uiFirstName(), "Ingrid") << "the screens' copy changes only with a restore that succeeded";
}

TEST_F(BackupScreensEndToEnd, ASaveThatCannotBeWrittenShowsTheSaveErrorAndLeavesNoFile) {
  std::shared_ptr<BackUpScreenView> view = openBackupScreen();
  ASSERT_NE(view, nullptr);
  // The parent folder does not exist and the save does not create it, so the write fails whatever
  // the user's permissions are.
  const std::string path = app_.root().path() + "/missing-folder/Maria.mrx";
  WindowWatcher watcher(view);
  panelAnswer_ = path;
  AppHarness::click(view->saveBackUpFileButton());
  ASSERT_EQ(watcher.saveErrors.size(), 2u);
  EXPECT_NE(watcher.saveErrors.front().find("Maria.mrx"), std::string::npos) << watcher.saveErrors.front();
  EXPECT_FALSE(anyMissingText(watcher.saveErrors));
  EXPECT_FALSE(std::filesystem::exists(path));

  // Cancelling the panel is silent.
  panelAnswer_.clear();
  WindowWatcher silent(view);
  // An empty panel answer stands for Cancel, which must not be reported like a failed save.
  AppHarness::click(view->saveBackUpFileButton());
  EXPECT_TRUE(silent.saveErrors.empty());
}

// UTF-32LE text without its byte-order mark, as ASCII (the export writes only ASCII here).
std::string asciiOfUtf32(const std::string& bytes) {
  std::string out;
  // Starting at 4 skips the byte-order mark, and the condition on i + 3 leaves out an incomplete
  // group at the end.
  for (size_t i = 4; i + 3 < bytes.size(); i += 4) {
    // The lowest byte comes first, so 41 00 00 00 gives 0x41, "A". The casts to unsigned char keep
    // bytes from 0x80 up from being extended as negative numbers and spoiling the higher bits.
    const unsigned c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]) << 16 | static_cast<unsigned char>(bytes[i + 3]) << 24;
    // Each code point gives exactly one character, so tabs and line ends keep their places.
    // Anything outside ASCII becomes "?" and shows up as a difference in the comparisons.
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return out;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each search begins just past the last line end, so a blank line in the middle is kept as an
  // empty string.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // A last line without a line end still counts, while a line end at the very end adds no empty
  // line: "a\r\nb" and "a\r\nb\r\n" both give two lines.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST_F(BackupScreensEndToEnd, ExportWritesOneLinePerResultOfTheMeterAndTellsAFailedWrite) {
  const DosaltoMeterModel meter = meterModel();
  ASSERT_FALSE(meter.results.empty());
  kit::MenuItem* item = app_.delegate().menus().exportDataMenuItem();
  ASSERT_TRUE(item->isEnabled()) << "a meter with results can be exported";

  panelAnswer_ = app_.root().path() + "/export.txt";
  ASSERT_TRUE(item->performAction());
  const kit::FilePanelRequest& asked = panelRequests_.back();
  EXPECT_EQ(asked.allowedTypes, std::vector<std::string>{"txt"});
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusSavingComplete);
  const std::string bytes = backup_test::readFile(panelAnswer_);
  ASSERT_GE(bytes.size(), 4u);
  // The length 4 is passed explicitly because the mark contains zero bytes; built from the literal
  // alone, the string would stop after FF FE.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE\0\0", 4)) << "UTF-32LE with its byte-order mark";
  EXPECT_EQ(bytes.size() % 4, 0u);
  const std::vector<std::string> lines = splitLines(asciiOfUtf32(bytes));
  ASSERT_EQ(lines.size(), meter.results.size() + 1) << "the title line and one line per result";
  // Including the tab compares the whole first title, so a longer title that merely begins with
  // the same text would not match.
  EXPECT_EQ(lines.front().substr(0, text(1756).size() + 1), text(1756) + "\t");
  for (size_t i = 0; i < meter.results.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& line = lines[i + 1];
    // 24 tabs separate 25 columns. Each line must have them all, even where a column is empty.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 24);
    const DosaltoResult& r = meter.results[i];
    // The inner find gives the first tab and the outer one the second, so the substring holds the
    // first two columns: from "1\t37\t..." it takes "1\t37". Line i + 1 belongs to result i
    // because the title comes first.
    EXPECT_EQ(line.substr(0, line.find('\t', line.find('\t') + 1)),
              std::to_string(stDeviceObject::sharedDevObj().nRecordType_$result[i]) + "\t" + std::to_string(r.recordNumber));
  }
  // The status bar shows the finished export for a while. Waiting for it to return to the
  // connected status keeps that display from being mistaken for an outcome of the failing export
  // below.
  ASSERT_TRUE(waitFor([] { return AppHarness::currentPiece<MyStatusBar>()->status() == kStatusConnectedWithChecks; }));

  // A file that cannot be written is told, and never shown as exported.
  const std::string missing = app_.root().path() + "/missing-folder/export.txt";
  panelAnswer_ = missing;
  WindowWatcher watcher;
  // The menu action reports that it ran, not that the file was written, so it is true here as
  // well; the failure is visible only in the alert.
  ASSERT_TRUE(item->performAction());
  ASSERT_EQ(watcher.exportFailures.size(), 2u);
  EXPECT_NE(watcher.exportFailures.front().find("export.txt"), std::string::npos) << watcher.exportFailures.front();
  EXPECT_FALSE(anyMissingText(watcher.exportFailures));
  EXPECT_EQ(AppHarness::currentPiece<MyStatusBar>()->status(), kStatusConnectedWithChecks);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
