// Menus and key equivalents, file panels, printing through the recording service, opening
// addresses.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "EventInjector.h"
#include "HeadlessBackend.h"
#include "KitTestSupport.h"
#include "Menu.h"
#include "RecordingPrintService.h"
#include "URLOpener.h"

using namespace kit;
using kittest::KitTest;

namespace {

// Drives the kit's menus, file panels, print service and address opener through replaceable hooks,
// so nothing needs a real desktop. Each test installs recording closures or scripted answers,
// makes the calls and compares what was written down. The main menu, the panel handler and the URL
// handler outlive a single test, and some closures capture test locals by reference, so TearDown
// clears them before the base class tears down. The print tests use a local RecordingPrintService
// and need no such clearing.
class ServicesTest : public KitTest {
 protected:
  // Casting to a reference throws std::bad_cast when the application runs on another backend, so a
  // wrong setup stops the test at once.
  HeadlessBackend& backend() { return dynamic_cast<HeadlessBackend&>(Application::shared().backend()); }
  void TearDown() override {
    Application::shared().setMainMenu(nullptr);
    backend().setPanelHandler(nullptr);
    URLOpener::setHandler(nullptr);
    KitTest::TearDown();
  }
};

TEST_F(ServicesTest, MainMenuRunsKeyEquivalentsOfEnabledItemsOnly) {
  std::vector<std::string> ran;
  auto menu = std::make_shared<Menu>();
  auto file = std::make_shared<Menu>("File");
  MenuItem& print = file->addItem("Print...", [&](MenuItem&) { ran.push_back("print"); }, "p");
  print.setTag(701);
  file->addItem(MenuItem::separator());
  // The shared pointer kept here holds the item alive after removeItem, so the reference `quit`
  // can still be asked for its menu at the end.
  auto quitItem = std::make_shared<MenuItem>("Quit", [&](MenuItem&) { ran.push_back("quit"); }, "q");
  MenuItem& quit = file->addItem(quitItem);
  auto fileItem = std::make_shared<MenuItem>("File");
  fileItem->setSubmenu(file);
  menu->addItem(fileItem);
  auto view = std::make_shared<Menu>("View");
  MenuItem& units = view->addItem("Show mmol/L", [&](MenuItem& item) { item.setState(!item.state()); });
  units.setTag(702);
  auto viewItem = std::make_shared<MenuItem>("View");
  viewItem->setSubmenu(view);
  // View is added after File but inserted at 0, which moves File to second place.
  menu->insertItem(viewItem, 0);
  Application::shared().setMainMenu(menu);

  Window window(Rect(0, 0, 300, 200), Window::Titled);
  window.makeKeyAndOrderFront();
  EventInjector::pressCharacter(window, "p", ModifierControl);
  EventInjector::pressCharacter(window, "p", 0);  // no Control: not a key equivalent
  print.setEnabled(false);
  EventInjector::pressCharacter(window, "p", ModifierControl);
  // The equivalent was given as "q"; an upper-case Q with Control has to match it too.
  EventInjector::pressCharacter(window, "Q", ModifierControl);
  // Four presses leave two entries: the second "p" lacks Control and the third meets a disabled
  // item.
  EXPECT_EQ(ran, (std::vector<std::string>{"print", "quit"}));

  // findItemWithTag goes down into submenus, while itemWithTag looks at the menu's own items.
  // Comparing addresses shows that the item itself comes back and not a copy.
  EXPECT_EQ(menu->findItemWithTag(701), &print);
  EXPECT_EQ(menu->itemWithTag(701), nullptr);  // only the submenu holds it
  EXPECT_EQ(menu->indexOfItem(viewItem.get()), 0);
  // Runs the action without any key press; the handler flips the state of the item it is given,
  // from 0 to 1.
  EXPECT_TRUE(menu->findItemWithTag(702)->performAction());
  EXPECT_EQ(units.state(), 1);
  units.setHidden(true);
  EXPECT_FALSE(units.performAction());
  file->removeItem(&quit);
  // Print and the separator remain, so a separator counts as an item.
  EXPECT_EQ(file->numberOfItems(), 2);
  EXPECT_EQ(quit.menu(), nullptr);

  // No key equivalents while a modal window runs.
  print.setEnabled(true);
  Window alert(Rect(0, 0, 100, 50), Window::Titled);
  // Queued before the modal run because runModalForWindow returns only after stopModal; the block
  // runs inside the modal loop. Without the stopModal call the test would hang. Print is enabled
  // again by now, so only the modal window can hold its key equivalent back.
  Application::performOnMainThread([&] {
    EventInjector::pressCharacter(alert, "p", ModifierControl);
    Application::shared().stopModal();
  });
  Application::shared().runModalForWindow(alert);
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(ServicesTest, SavePanelAddsTheRequiredExtensionAndSheetsAnswerLater) {
  // A save request is answered with a name that has no extension, so the panel must add one. An
  // open request gets an upper-case extension, which must still count as the allowed "jpg".
  backend().setPanelHandler([](const FilePanelRequest& r) {
    FilePanelResult result;
    result.ok = true;
    result.paths = {r.directory + "/" + (r.kind == FilePanelRequest::Kind::Save ? "report" : "photo.JPG")};
    return result;
  });
  FilePanel save = FilePanel::savePanel();
  save.request().directory = "/home/ann";
  save.request().allowedTypes = {"pdf"};
  save.request().nameFieldString = "Snapshot";
  // The handler ignores the suggested "Snapshot" and answers "/home/ann/report"; ".pdf" is added
  // afterwards from allowedTypes.
  EXPECT_EQ(save.runModal().path(), "/home/ann/report.pdf");
  EXPECT_EQ(backend().panelRequests().back().nameFieldString, "Snapshot");

  struct Case { std::string chosen; std::string expected; };
  // Letter case is ignored when the extension is compared, a dot in a folder name is not taken for
  // one, and a different extension is kept with the required one put after it.
  for (const Case& c : {Case{"/a/b.pdf", "/a/b.pdf"}, Case{"/a/b.PDF", "/a/b.PDF"}, Case{"/a.d/b", "/a.d/b.pdf"},
                        Case{"/a/b.txt", "/a/b.txt.pdf"}}) {
    FilePanelResult r{true, {c.chosen}};
    EXPECT_EQ(FilePanel::withRequiredExtension(save.request(), r).path(), c.expected);
  }

  Window window(Rect(0, 0, 300, 200), Window::Titled);
  FilePanel open = FilePanel::openPanel();
  open.request().allowedTypes = {"jpg"};
  open.request().directory = "/home/ann";
  std::string answer;
  // The closure writes to a local by reference and runs later, so the pending work has to be run
  // while `answer` still exists.
  open.beginSheetModalForWindow(window, [&](const FilePanelResult& r) { answer = r.path(); });
  EXPECT_EQ(answer, "");  // the caller goes on first
  runPending();
  EXPECT_EQ(answer, "/home/ann/photo.JPG");

  // With no handler to answer, the panel comes back as not ok.
  backend().setPanelHandler(nullptr);
  EXPECT_FALSE(save.runModal().ok);
}

TEST_F(ServicesTest, RecordingPrintServiceKeepsJobsAndReportsEachOutcome) {
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  std::string pdf = (std::filesystem::temp_directory_path() / ("kit-print-" + std::to_string(getpid()) + ".pdf")).string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the service reads it.
  std::ofstream(pdf) << "%PDF-1.4 test";
  RecordingPrintService service;
  PrintOptions options;
  EXPECT_FALSE(service.hasPrinter());
  EXPECT_EQ(service.printPDF(pdf, options, nullptr), PrintResult::NoPrinter);
  service.setPrinters({"Office", "Home"});
  service.setDialogAnswer(false);
  EXPECT_EQ(service.printPDF(pdf, options, nullptr), PrintResult::Cancelled);
  service.setDialogAnswer(true);
  EXPECT_EQ(service.printPDF(pdf, options, nullptr), PrintResult::Printed);
  EXPECT_EQ(service.printPDF(pdf + ".missing", options, nullptr), PrintResult::Failed);
  std::filesystem::remove(pdf);
  ASSERT_EQ(service.jobs().size(), 1u);
  // Nobody picked a printer, so the job goes to the first of the two listed.
  EXPECT_EQ(service.jobs()[0].printer, "Office");
  EXPECT_EQ(service.jobs()[0].contents, "%PDF-1.4 test");  // read before the caller deletes it
  EXPECT_TRUE(service.jobs()[0].options.fitToPage);
  // Four calls, two dialogs: the cancelled and the printed job. With no printer or no file the
  // call ends before the dialog.
  EXPECT_EQ(service.dialogsShown(), 2);
}

// The dialog's own choice picks which prepared file is printed; the caller hears of the change.
TEST_F(ServicesTest, PrintAccessoryChoicePicksTheFilePrinted) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kit-accessory-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string plain = (folder / "plain.pdf").string(), grey = (folder / "grey.pdf").string();
  const std::string own = (folder / "own.pdf").string();
  std::ofstream(plain) << "%PDF plain";
  std::ofstream(grey) << "%PDF grey";
  std::ofstream(own) << "%PDF own";
  auto accessory = std::make_shared<PrintAccessory>();
  accessory->title = "Colour";
  accessory->choices = {{"Grey", grey}, {"Plain", plain}, {"As given", ""}};
  // Starting on row 1 rather than 0 lets the first job show that the preset row is honoured.
  accessory->selected = 1;
  std::vector<int> told;
  accessory->onChoose = [&](int row) { told.push_back(row); };
  PrintOptions options;
  options.accessory = accessory;
  RecordingPrintService service;
  service.setPrinters({"Office"});

  // Left as shown: the shown row's file, nobody told.
  EXPECT_EQ(service.printPDF(own, options, nullptr), PrintResult::Printed);
  // The user picks row 0, then cancels: the choice stays, nothing is printed.
  service.setAccessoryAnswer(0);
  service.setDialogAnswer(false);
  EXPECT_EQ(service.printPDF(own, options, nullptr), PrintResult::Cancelled);
  // The service writes the picked row into the accessory that the options share, so it outlives
  // the cancelled call and decides the next job's file.
  EXPECT_EQ(accessory->selected, 0);
  service.setDialogAnswer(true);
  EXPECT_EQ(service.printPDF(own, options, nullptr), PrintResult::Printed);
  // A row without a file of its own prints the job's file; a row out of range changes nothing.
  service.setAccessoryAnswer(2);
  EXPECT_EQ(service.printPDF(own, options, nullptr), PrintResult::Printed);
  // There are three rows, so 7 is out of range; row 2 stays selected and own.pdf is printed a
  // second time.
  service.setAccessoryAnswer(7);
  EXPECT_EQ(service.printPDF(own, options, nullptr), PrintResult::Printed);
  // A chosen file that is gone fails rather than printing another.
  service.setAccessoryAnswer(1);
  std::filesystem::remove(plain);
  EXPECT_EQ(service.printPDF(own, options, nullptr), PrintResult::Failed);
  std::filesystem::remove_all(folder);

  // Rows are told when they change: not for the preset row 1, for printing row 0 again or for row
  // 7. The last 1 is there although that job failed, because the choice is made before the file is
  // read.
  EXPECT_EQ(told, (std::vector<int>{0, 2, 1}));
  const auto& jobs = service.jobs();
  // Six calls leave four jobs, as the cancelled and the failed one are not kept. The assertion
  // also keeps the loop below within `expected`.
  ASSERT_EQ(jobs.size(), 4u);
  const std::pair<std::string, int> expected[] = {{"%PDF plain", 1}, {"%PDF grey", 0}, {"%PDF own", 2}, {"%PDF own", 2}};
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].contents, expected[i].first) << i;
    EXPECT_EQ(jobs[i].accessoryChoice, expected[i].second) << i;
    EXPECT_EQ(jobs[i].accessoryChoices, (std::vector<std::string>{"Grey", "Plain", "As given"})) << i;
  }
  // The job records the file really printed, here the chosen row's and not the `own` passed in.
  EXPECT_EQ(jobs[0].path, plain);
  EXPECT_EQ(jobs[2].path, own);
}

TEST_F(ServicesTest, OnlyPlainWebAddressesReachTheDesktopHandler) {
  std::vector<std::string> opened;
  // The handler accepts whatever it gets, so a false result from open can only come from the
  // checks made before it.
  URLOpener::setHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  struct Case { const char* url; bool opens; };
  // The scheme is matched without regard to case and must be http or https at the very start. A
  // space, a line break or a missing host makes the address unfit.
  const Case cases[] = {
      {"https://www.example.com/learn?pcapplanguage=en&pcappversion=1.0", true},
      {"HTTP://example.com", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"https:///path-only", false},
      {"-https://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(URLOpener::open(c.url), c.opens) << c.url;
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ServicesTest, OnlyExistingRegularFilesOpenAsDocuments) {
  std::vector<std::string> opened;
  URLOpener::setHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  const auto folder = std::filesystem::temp_directory_path() / ("kit-documents-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "User Guide");
  const std::string guide = (folder / "User Guide" / "Guide EN.pdf").string();
  std::ofstream(guide) << "%PDF-1.4\n";
  // The link points to a file that opens when named directly, so it is refused for being a link
  // and not for its target.
  std::filesystem::create_symlink(guide, folder / "link.pdf");
  EXPECT_TRUE(URLOpener::openDocument(guide));
  EXPECT_FALSE(URLOpener::openDocument((folder / "missing.pdf").string()));
  EXPECT_FALSE(URLOpener::openDocument((folder / "link.pdf").string())) << "a link may lead anywhere";
  EXPECT_FALSE(URLOpener::openDocument(folder.string())) << "a folder";
  EXPECT_FALSE(URLOpener::openDocument("User Guide/Guide EN.pdf")) << "a relative path";
  ASSERT_EQ(opened.size(), 1u);
  // Spaces become %20 while slashes stay. The folder is put in as it is, so this expects a
  // temporary path with no characters that need escaping.
  EXPECT_EQ(opened[0], "file://" + folder.string() + "/User%20Guide/Guide%20EN.pdf");
  std::filesystem::remove_all(folder);
}

}  // namespace
