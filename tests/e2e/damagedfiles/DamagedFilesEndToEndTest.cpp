// The real program on an X server of the test's own, started with its report preferences file
// damaged in each way a crash, a full disk or a bad restore leaves it (empty, cut short, random
// bytes, lines of text, a link, a folder, a FIFO, another user's file): it says on screen what it
// could not read and that the standard settings are used, keeps the file aside, and the reports
// work with devhubd serving a simulated meter: View on Screen opens the viewer. Pictures of the
// message are kept as artefacts. The same for a file where the application folder goes, for
// a FIFO among the desktop's files GTK reads as the windows start, and for the device server's key
// file, which devhubd replaces so that the program reads the meter.
#include <cairo.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DamagedFileCases.h"
#include "DevhubdServer.h"
#include "DosaltoSimMeter.h"
#include "Eventually.h"
#include "EndToEndFixture.h"
#include "MalFixtures.h"
#include "OtherUser.h"
#include "OtherUserSocket.h"
#include "RequiredTools.h"
#include "SummedLines.h"
#include "VantrelPath.h"
#include "malKeys.h"

using namespace vantrel_test;
namespace fs = std::filesystem;

namespace {

const std::string kPreferences = "/Applications/Vantrel Obrixa/Reportsettting.mrx";
// A whole file as the program writes it (55 bytes): the report set-up done, a snapshot chosen.
const std::string kGoodPreferences = "\t\t\t\t0\t\r\n1\t\r\n6110\t0\t0\t0\t0\t\r\n0\t70\t180\t70\t\r\n0\t0\t\t\t\r\n0\t0\t\r\n";

// The cases of the shared table, and another user's file in the user's own folder, which root
// (who reads any file) meets as the program's file it may not read.
std::vector<DamagedFileCase> cases() {
  std::vector<DamagedFileCase> all = damagedFileCases();
  all.push_back({"another user's file",
                 [](const std::string& path, const std::string& good) {
                   return OtherUser::available() && writeBytes(path, good) && OtherUser::give(path, 0600);
                 },
                 fs::file_type::regular, false, false});
  return all;
}

class DamagedFilesEndToEnd : public EndToEndFixture, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(layOut());
    ASSERT_NO_FATAL_FAILURE(startServer());
  }

  void layOut() {
    ASSERT_TRUE(toolsPresent({"/usr/bin/Xvfb", "/usr/bin/xdotool"}));
    root_ = server_.root();
    log_ = root_ / "program.log";
    ASSERT_NO_FATAL_FAILURE(layout_.layOut(root_, screen_, {"Applications/Vantrel Obrixa"}));
  }

  void startServer() { ASSERT_TRUE(server_.start({"-p", std::to_string(DevhubdServer::freePort())})) << server_.log(); }

  void TearDown() override {
    std::error_code ignored;
    keepScreenOnFailure();
    if (program_) {
      program_->signal(SIGTERM);
      program_->wait(30000);
      fs::copy_file(log_, layout_.artefacts / "program.log", fs::copy_options::overwrite_existing, ignored);
    }
    if (meter_) meter_->quit();
    if (server_.running()) {
      EXPECT_EQ(0, server_.stop()) << server_.log();
    }
    unsetenv("VANTREL_USB_BUS");
  }

  void startProgram() {
    std::string error;
    ASSERT_TRUE(screen_.startDisplay(error)) << error;
    program_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(program_->start("/bin/sh", loggedStart(kProgram, log_), programEnvironment()));
    ASSERT_TRUE(screen_.waitForWindow(kMainWindow, kWaitMs)) << "the program did not come up";
  }

  void plugMeter() {
    meter_ = std::make_unique<DosaltoSimMeter>();
    ASSERT_TRUE(meter_->start(layout_.bus, "meter1", layout_.scenario.string())) << meter_->output();
    ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs)) << "the meter was not read";
  }

  // Turns the tile of the report named `name` on Create Reports on.
  void pickReport(const std::string& name) {
    ASSERT_TRUE(screen_.chooseReport(name, true, kWaitMs)) << screen_.lastOutput();
  }

  // The report viewer: its page counter ("1 / 2") shows.
  bool viewerShows() {
    return screen_.waitFor([](const ScreenControl& c) { return std::regex_match(c.text, std::regex("[0-9]+ / [0-9]+")); }, kWaitMs)
        .has_value();
  }

  // Whether a picture of the screen (kept as message.png) shows the alert holding `message`: a
  // light panel inside its window's bottom-left corner (the start-up picture never reaches
  // there, and an unpainted screen is black) and dark letters where the map puts the message.
  bool alertOnScreen(const ScreenControl& message) {
    auto alert = screen_.waitFor([](const ScreenControl& c) { return c.kind == "window" && c.type == "borderless"; }, 0);
    const std::string picture = (layout_.artefacts / "message.png").string();
    if (!alert || !screen_.screenshot(picture)) return false;
    cairo_surface_t* image = cairo_image_surface_create_from_png(picture.c_str());
    bool panel = false, letters = false;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      const unsigned char* data = cairo_image_surface_get_data(image);
      const int stride = cairo_image_surface_get_stride(image);
      auto brightest = [&](int x, int y, bool darkest) {
        const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return darkest ? std::max({r, g, b}) : std::min({r, g, b});
      };
      panel = brightest(alert->x + 12, alert->y + alert->height - 12, false) > 150;
      for (int y = message.y; y < message.y + message.height && !letters; ++y)
        for (int x = message.x; x < message.x + message.width && !letters; ++x) letters = brightest(x, y, true) < 80;
    }
    cairo_surface_destroy(image);
    return panel && letters;
  }

  // The program's log, once it has ended (its lines are written by then).
  std::string endProgram() {
    program_->signal(SIGTERM);
    program_->wait(30000);
    program_.reset();
    const std::string log = readBytes(log_);
    std::ofstream(layout_.artefacts / "program.log") << log;
    return log;
  }

  // The message, once the main window is up: what could not be read (`what`), that the standard
  // settings are used and where `path` was kept.
  void expectMessage(const std::string& what, const std::string& path) {
    auto message = screen_.waitFor(
        [&](const ScreenControl& c) { return c.text.find("could not read " + what) != std::string::npos; }, kWaitMs);
    ASSERT_TRUE(message) << "no message on the screen";
    EXPECT_NE(message->text.find("uses the standard settings"), std::string::npos) << message->text;
    const std::string name = std::regex_replace(fs::path(path).filename().string(), std::regex(R"([.()+])"), "\\$&");
    EXPECT_TRUE(std::regex_search(message->text, std::regex(name + "\\.damaged-[0-9]{8}-[0-9]{6}"))) << message->text;
    // The map is written as the program draws; the picture waits until the X server shows it.
    EXPECT_TRUE(screen_.waitUntil([&] { return alertOnScreen(*message); }, kWaitMs)) << "the message was never on the screen";
  }

  void closeMessage() {
    ASSERT_NO_FATAL_FAILURE(clickText("OK", "CustomButton"));
    EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.find("OK", "CustomButton"); }, kWaitMs)) << "OK left the message open";
  }

  // The reports work on the standard settings: a meter read, Snapshot chosen, View on Screen opens.
  void viewSnapshot() {
    ASSERT_NO_FATAL_FAILURE(plugMeter());
    ASSERT_NO_FATAL_FAILURE(clickText("Reports", "kit::Button"));
    ASSERT_TRUE(screen_.waitForText("Snapshot", "CustomLabel", kWaitMs)) << "no create reports screen";
    ASSERT_NO_FATAL_FAILURE(pickReport("Snapshot"));
    ASSERT_NO_FATAL_FAILURE(clickText("View on Screen", "CustomButton"));
    ASSERT_TRUE(viewerShows()) << "the viewer did not open";
    shoot("viewer");
  }

  // How often the log tells that the `logName` at `path` was kept aside.
  static long toldAside(const std::string& log, const std::string& logName, const std::string& path) {
    const std::regex told("The " + logName + " " + std::regex_replace(path, std::regex(R"([.()+])"), "\\$&") +
                          " [^\n]*the defaults are used; the file is kept as ");
    return std::distance(std::sregex_iterator(log.begin(), log.end(), told), std::sregex_iterator());
  }

  fs::path log_;  // the program's output
  DevhubdServer server_;
  std::unique_ptr<ChildProcess> program_;
  std::unique_ptr<DosaltoSimMeter> meter_;
};

TEST_P(DamagedFilesEndToEnd, TheProgramSaysSoKeepsTheFileAsideAndViewOnScreenOpens) {
  const DamagedFileCase c = cases()[GetParam()];
  const std::string preferences = (root_ / kPreferences.substr(1)).string();
  if (!c.leave(preferences, kGoodPreferences)) GTEST_SKIP() << c.name << " cannot be left by this user";
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(expectMessage("your report settings", preferences));
  EXPECT_EQ(setAsideOnce(preferences, c.kind), "");
  ASSERT_NO_FATAL_FAILURE(closeMessage());
  ASSERT_NO_FATAL_FAILURE(viewSnapshot());

  // Told once, logged once; the next start is clean: a whole file stands in its place.
  const std::string log = endProgram();
  EXPECT_EQ(toldAside(log, "report preferences", preferences), 1) << log;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(preferences)));
  EXPECT_EQ(keptAside(preferences).size(), 1u);
}

// A file where the application folder goes (a restore gone wrong): the program says so, keeps the
// file aside, makes the folder, and the report settings chosen are kept in it for the next start.
TEST_F(DamagedFilesEndToEnd, AFileWhereTheApplicationFolderGoesIsSetAsideAndTheSettingsAreKept) {
  const std::string folder = (root_ / "Applications/Vantrel Obrixa").string();
  fs::remove_all(folder);
  ASSERT_TRUE(writeBytes(folder, kGoodPreferences));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(expectMessage("the folder of your report settings", folder));
  const std::vector<fs::path> kept = keptAside(folder);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(fs::symlink_status(kept[0]).type(), fs::file_type::regular);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << "the folder is made";
  ASSERT_NO_FATAL_FAILURE(closeMessage());
  ASSERT_NO_FATAL_FAILURE(viewSnapshot());
  const std::string log = endProgram();
  EXPECT_EQ(toldAside(log, "application folder", folder), 1) << log;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / kPreferences.substr(1)))) << "the report settings are kept";
}

// The device server's key file damaged (empty, random bytes, a folder): devhubd keeps it aside,
// makes new keys and serves, and the program reads the meter (a report of its data opens)
// without a word about keys.
const char kKeyFile[] = "Library/Preferences/com.merinth.mal.keys";
const char* const kKeyFileDamage[] = {"empty", "random bytes", "a folder"};

DamagedFileCase keyFileCase(const std::string& name) {
  for (const DamagedFileCase& c : damagedFileCases())
    if (name == c.name) return c;
  ADD_FAILURE() << "no damage " << name;
  return damagedFileCases().front();
}

class DamagedKeyFileEndToEnd : public DamagedFilesEndToEnd {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(layOut()); }

  // Leaves `damage` where the key file goes.
  void damageKeyFile(const DamagedFileCase& damage) {
    keys_ = (root_ / kKeyFile).string();
    fs::create_directories(fs::path(keys_).parent_path());
    ASSERT_TRUE(damage.leave(keys_, "readWriteKey 00112233445566ff\r\n")) << damage.name;
  }

  // devhubd kept the damage aside, of its kind, and told where in its log.
  void expectKeptAside(const DamagedFileCase& damage) {
    const std::vector<fs::path> kept = keptAside(keys_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::symlink_status(kept[0]).type(), damage.kind);
    EXPECT_TRUE(server_.waitForLog("Key file [" + keys_ + "] ")) << server_.log();
    EXPECT_TRUE(server_.waitForLog("it is kept as [" + kept[0].string() + "] and new keys are made")) << server_.log();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(keys_))) << "new keys";
  }

  // The meter was read and nothing was said about keys, on the screen or in the program's log.
  void expectNoKeyProblem() {
    EXPECT_FALSE(screen_.find("Vantrel Obrixa cannot use the meters.")) << "an alert about the meters";
    const std::string log = endProgram();
    EXPECT_EQ(log.find("cannot log in to the device server"), std::string::npos) << log;
  }

  std::string keys_;
};

class DamagedKeyFileAtStart : public DamagedKeyFileEndToEnd {};

TEST_P(DamagedKeyFileAtStart, DevhubdSetsItAsideAndServesTheMeterToTheProgram) {
  const DamagedFileCase damage = keyFileCase(kKeyFileDamage[GetParam()]);
  ASSERT_NO_FATAL_FAILURE(damageKeyFile(damage));
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(expectKeptAside(damage));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(viewSnapshot());
  expectNoKeyProblem();
}

INSTANTIATE_TEST_SUITE_P(KeyFile, DamagedKeyFileAtStart, ::testing::Range<size_t>(0, std::size(kKeyFileDamage)),
                         [](const auto& info) {
                           return std::regex_replace(std::string(kKeyFileDamage[info.param]), std::regex("[^A-Za-z0-9]"), "_");
                         });

// The program runs on; the key file is damaged while devhubd is away, and devhubd starts again on
// new keys: the program takes them as it connects again and reads the meter, with no restart.
TEST_F(DamagedKeyFileEndToEnd, TheRunningProgramTakesTheNewKeysOfARestartedServer) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(plugMeter());
  const MalLoginKeys old = server_.keys();
  ASSERT_EQ(server_.stop(), 0) << server_.log();
  EXPECT_TRUE(screen_.waitUntil([&] { return !screen_.find("Meter connected", "kit::Label"); }, kWaitMs))
      << "the meter stayed on the screen without its server";
  fs::remove(root_ / kKeyFile);
  const DamagedFileCase damage = keyFileCase("random bytes");
  ASSERT_NO_FATAL_FAILURE(damageKeyFile(damage));
  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_NO_FATAL_FAILURE(expectKeptAside(damage));
  EXPECT_FALSE(server_.keys().readWrite == old.readWrite) << "new keys";
  ASSERT_TRUE(screen_.waitForText("Meter connected", "kit::Label", kWaitMs)) << "the meter was not read again";
  shoot("meter-read-again");
  expectNoKeyProblem();
}

// Where devhubd could not replace the key file (its folder not its own or not writable, so it
// ended: no server runs), the program tells the person in plain words that the meters cannot be
// used and the one command an administrator runs, and leaves the file alone.
TEST_F(DamagedKeyFileEndToEnd, WhereDevhubdCouldNotReplaceItTheProgramSaysWhatAnAdministratorRuns) {
  ASSERT_NO_FATAL_FAILURE(damageKeyFile(keyFileCase("random bytes")));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(screen_.waitForText("Vantrel Obrixa cannot use the meters.", "", kWaitMs));
  auto message = screen_.waitFor(
      [](const ScreenControl& c) { return c.text.find("sudo dpkg-reconfigure vantrel-obrixa") != std::string::npos; }, kWaitMs);
  ASSERT_TRUE(message) << "no command on the screen";
  EXPECT_NE(message->text.find("your meter cannot be read just now"), std::string::npos) << message->text;
  EXPECT_EQ(message->text.find("malformed"), std::string::npos) << "the reason is the log's: " << message->text;
  EXPECT_TRUE(screen_.waitUntil([&] { return alertOnScreen(*message); }, kWaitMs)) << "the message was never on the screen";
  ASSERT_NO_FATAL_FAILURE(closeMessage());
  EXPECT_EQ(readBytes(keys_), randomBytes()) << "the key file is left for devhubd";
  EXPECT_TRUE(keptAside(keys_).empty());
  const std::string log = endProgram();
  EXPECT_NE(log.find("cannot log in to the device server: the key file [" + keys_ + "] is malformed"), std::string::npos)
      << log;
}

// The device server's preferences folder is open to all, and another user has put a key file and
// a port record of her own there, naming a port she listens on. The program of a person who may
// use the meters (the test's own user) comes to her port again and again and sends her nothing;
// it tells its person, as of a damaged key file, the command that mends it, and its log says why.
TEST_F(DamagedKeyFileEndToEnd, AFolderOpenToAllWithAnOutsidersKeyFileAndPortRecordGetsHerNothing) {
  OtherUserListener outsider;
  if (!outsider.start()) GTEST_SKIP() << "needs root, to listen and leave files as another user";
  const fs::path folder = root_ / "Library/Preferences";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  keys_ = (root_ / kKeyFile).string();
  const std::string record = (folder / "com.merinth.mal.mal").string();
  ASSERT_TRUE(writeBytes(keys_, malLoginKeysText(testLoginKeys())));
  ASSERT_TRUE(writeBytes(record, "tcpPort " + std::to_string(outsider.port()) + "\r\n"));
  ASSERT_TRUE(OtherUser::give(keys_, 0644));
  ASSERT_TRUE(OtherUser::give(record, 0644));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  const bool cameAgain = outsider.waitForEndedConnections(3);
  EXPECT_EQ(outsider.bytesReceived(), 0u) << "not one byte, the login least of all";
  ASSERT_TRUE(cameAgain) << "the program goes to the port her record names, again and again";
  auto message = screen_.waitFor(
      [](const ScreenControl& c) { return c.text.find("sudo dpkg-reconfigure vantrel-obrixa") != std::string::npos; }, kWaitMs);
  ASSERT_TRUE(message) << "no command on the screen";
  EXPECT_NE(message->text.find("your meter cannot be read just now"), std::string::npos) << message->text;
  EXPECT_TRUE(screen_.waitUntil([&] { return alertOnScreen(*message); }, kWaitMs)) << "the message was never on the screen";
  shoot("untrusted-folder");
  EXPECT_EQ(outsider.bytesReceived(), 0u) << "nothing once she was told either";
  EXPECT_FALSE(screen_.waitFor([](const ScreenControl& c) { return c.text.find("is held by a program") != std::string::npos; }, 0))
      << "told of a port holder, not of the files";
  const std::string log = endProgram();
  EXPECT_NE(log.find("the key file [" + keys_ + "] is not trusted: its folder [" + folder.string() +
                     "] may be written by others (owner root (uid 0), mode 0777)"),
            std::string::npos)
      << log;
}

// A person outside the meters' group, whose program speaks French: the machine's account
// "nobody", in no group but its own, runs the program while the device server's key file is
// another group's. Root runs the test: only it can be another user.
class OutsiderEndToEnd : public DamagedKeyFileEndToEnd {
 protected:
  void SetUp() override {
    if (!OtherUser::available()) GTEST_SKIP() << "needs root, to run the program as a user outside the meters' group";
    ASSERT_TRUE(toolsPresent({"/usr/bin/setpriv"}));
    const passwd* person = getpwnam("nobody");
    ASSERT_NE(person, nullptr) << "no account nobody";
    uid_ = person->pw_uid;
    gid_ = person->pw_gid;
    ASSERT_NO_FATAL_FAILURE(layOut());
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    ASSERT_NO_FATAL_FAILURE(giveHerFolders());
    screen_.setMapFile((root_ / "home/control-map.txt").string());
    log_ = root_ / "home/program.log";
    keys_ = (root_ / kKeyFile).string();
    // The device server is away: nothing listens on the port its prefs name.
    port_ = DevhubdServer::freePort();
    std::ofstream(root_ / "Library/Preferences/com.merinth.mal.mal")
        << "tcpPort " << port_ << "\r\n" << "keyGroup " << metersGroup() << "\r\n";
  }

  // Her own folders are hers; the device server's (Library/Preferences) stay its user's.
  void giveHerFolders() {
    for (const char* folder : {"home", "run-user", "Applications", "Applications/Vantrel Obrixa",
                               "Library/Application Support", "tmp"}) {
      fs::create_directories(root_ / folder);
      fs::permissions(root_ / folder, fs::perms::owner_all);
      ASSERT_EQ(chown((root_ / folder).c_str(), uid_, gid_), 0) << folder;
    }
  }

  void startServerOnHerPort() { ASSERT_TRUE(server_.start({"-p", std::to_string(port_)})) << server_.log(); }

  // What she is told, in French: outside the meters' group; the key file damaged to her; the
  // port held by a program of `user`.
  static std::string outsiderText(const std::string& group) {
    return "Ce compte ne peut pas encore utiliser les lecteurs. Demandez \xC3\xA0 la personne qui s'occupe de cet "
           "ordinateur d'ex\xC3\xA9" "cuter cette commande, puis fermez votre session et ouvrez-la de nouveau\xC2\xA0: "
           "sudo adduser nobody " + group;
  }
  static std::string damagedText() {
    return "Un fichier n\xC3\xA9" "cessaire pour communiquer avec les lecteurs est endommag\xC3\xA9, votre lecteur ne "
           "peut donc pas \xC3\xAAtre lu pour le moment. Les donn\xC3\xA9" "es de votre lecteur sont en s\xC3\xA9"
           "curit\xC3\xA9. Demandez \xC3\xA0 la personne qui s'occupe de cet ordinateur d'ex\xC3\xA9" "cuter cette "
           "commande\xC2\xA0: sudo dpkg-reconfigure vantrel-obrixa";
  }
  std::string portText(const std::string& user) const {
    return "Le port " + std::to_string(port_) + ", sur lequel \xC3\xA9" "coute le serveur de p\xC3\xA9riph\xC3\xA9riques, "
           "est occup\xC3\xA9 par un programme de l'utilisateur " + user + ". Vantrel Obrixa ne lui envoie rien et se "
           "reconnectera d\xC3\xA8s le retour du serveur de p\xC3\xA9riph\xC3\xA9riques.";
  }
  // Whether any text on the screen says that a program holds the port.
  bool portTextShown() {
    return screen_.waitFor([](const ScreenControl& c) { return c.text.find("est occup\xC3\xA9 par un programme") != std::string::npos; },
                           0)
        .has_value();
  }

  static std::string metersGroup() {
    const group* meters = getgrgid(OtherUser::groupWithout("nobody"));
    return meters != nullptr ? meters->gr_name : "";
  }

  // The key file as the device server makes it (0640 to the meters' group), or as an
  // administrator may leave it.
  void leaveKeyFile(unsigned mode, int group) {
    ASSERT_TRUE(vantrel::writeFileAtomically(keys_, malLoginKeysText(testLoginKeys()), mode, group));
  }

  // The program as she starts it, in French.
  void startHerProgram() {
    std::string error;
    ASSERT_TRUE(screen_.startDisplay(error)) << error;
    const char* bundle = getenv("VANTREL_FRENCH_BUNDLE");
    ASSERT_NE(bundle, nullptr) << "the build names the bundle with the French table";
    ChildProcess::Environment environment;
    ASSERT_NO_FATAL_FAILURE(environment = herCopies(bundle));
    std::vector<std::string> arguments = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                          "--clear-groups", "/bin/sh"};
    for (const std::string& argument : loggedStart(herProgram().string(), log_)) arguments.push_back(argument);
    environment["LANG"] = "fr_FR.UTF-8";
    environment["LANGUAGE"] = "fr_FR";
    program_ = std::make_unique<ChildProcess>();
    ASSERT_TRUE(program_->start("/usr/bin/setpriv", arguments, programEnvironment(environment)));
  }

  // The clone may lie in a folder only root may enter (a CI folder made 0700, root's home), so
  // she runs copies, under root_, of the program and of the build's and sources' files it reads
  // (the French bundle, the font set-up, the leak checker's suppressions). Their places, as the
  // environment that names them; the program's is herProgram().
  fs::path herProgram() const { return root_ / "shared/vantrel-obrixa"; }
  ChildProcess::Environment herCopies(const fs::path& bundle) {
    const fs::path shared = herProgram().parent_path();
    ChildProcess::Environment environment = {{"VANTREL_BUNDLE", (shared / bundle.filename()).string()}};
    EXPECT_EQ(OtherUser::share(kProgram, shared), herProgram().string());
    fs::copy(bundle, shared / bundle.filename(), fs::copy_options::recursive);
    if (const char* fonts = getenv("FONTCONFIG_FILE")) environment["FONTCONFIG_FILE"] = OtherUser::share(fonts, shared);
    const std::string leaks = OtherUser::leakOptions(shared);
    if (!leaks.empty()) environment["LSAN_OPTIONS"] = leaks;
    return environment;
  }

  // The alert, in French, with `detail` under its title; kept as a picture, then closed by its
  // OK unless `close` is false.
  void expectAlert(const std::string& detail, const std::string& picture, bool close = true) {
    ASSERT_TRUE(screen_.waitForText("Vantrel Obrixa ne peut pas utiliser les lecteurs.", "", kWaitMs))
        << "no alert in French";
    auto message = screen_.waitFor([&](const ScreenControl& c) { return c.text == detail; }, kWaitMs);
    ASSERT_TRUE(message) << "not told: " << detail;
    EXPECT_TRUE(screen_.waitUntil([&] { return alertOnScreen(*message); }, kWaitMs)) << "the message was never on the screen";
    shoot(picture);
    EXPECT_FALSE(screen_.waitFor([](const ScreenControl& c) { return c.text.find("only members") != std::string::npos; }, 0))
        << "the log's words on the screen";
    if (close) {
      ASSERT_NO_FATAL_FAILURE(closeMessage());
    }
  }

  uid_t uid_ = 0;
  gid_t gid_ = 0;
  int port_ = 0;
};

// She is told in French that this account may not use the meters yet, the command that adds it
// to the meters' group, and to log out and in; the log keeps the reason for the administrator.
TEST_F(OutsiderEndToEnd, APersonOutsideTheMetersGroupIsToldInHerLanguageTheCommandThatAddsHer) {
  const std::string group = metersGroup();
  ASSERT_FALSE(group.empty()) << "no group on this machine to be outside of";
  ASSERT_NO_FATAL_FAILURE(leaveKeyFile(0640, static_cast<int>(OtherUser::groupWithout("nobody"))));
  ASSERT_NO_FATAL_FAILURE(startHerProgram());
  ASSERT_NO_FATAL_FAILURE(expectAlert(outsiderText(group), "outsider-fr"));
  const std::string log = endProgram();
  EXPECT_NE(log.find("the key file [" + keys_ + "] cannot be read (Permission denied): only members of the group " + group +
                     " may use the meters"),
            std::string::npos)
      << log;
}

// An administrator left the key file root's own (0600): joining a group would not help her, so
// she gets the damaged-key text, in French, and never the word that root's group may.
TEST_F(OutsiderEndToEnd, AKeyFileLeftToRootsGroupIsDamagedToHer) {
  ASSERT_NO_FATAL_FAILURE(leaveKeyFile(0600, 0));
  ASSERT_NO_FATAL_FAILURE(startHerProgram());
  ASSERT_NO_FATAL_FAILURE(expectAlert(damagedText(), "root-key-file-fr"));
  const std::string log = endProgram();
  EXPECT_NE(log.find("its group root is not the meters' group " + metersGroup()), std::string::npos) << log;
  EXPECT_EQ(log.find("only members of the group root"), std::string::npos) << log;
}

// She is told the command that adds her; the device server stops and the account daemon takes
// its port: she is told that, in place of the command. The holder goes and the device server,
// which turns her away, serves again: the port text goes and the command is told again.
TEST_F(OutsiderEndToEnd, WhenTheServersPortIsItsOwnAgainSheIsToldTheCommandThatAddsHerAgain) {
  const std::string group = metersGroup();
  ASSERT_FALSE(group.empty()) << "no group on this machine to be outside of";
  const passwd* daemon = getpwnam("daemon");
  ASSERT_NE(daemon, nullptr) << "no account daemon to hold the port";
  const Identity holder{daemon->pw_uid, daemon->pw_gid};
  ASSERT_NO_FATAL_FAILURE(leaveKeyFile(0640, static_cast<int>(OtherUser::groupWithout("nobody"))));
  ASSERT_NO_FATAL_FAILURE(startServerOnHerPort());
  ASSERT_NO_FATAL_FAILURE(startHerProgram());
  ASSERT_NO_FATAL_FAILURE(expectAlert(outsiderText(group), "outsider-fr"));
  ASSERT_EQ(server_.stop(), 0) << server_.log();
  {
    OtherUserListener stranger;
    ASSERT_TRUE(stranger.start(static_cast<uint16_t>(port_), holder)) << "the port stayed taken";
    ASSERT_NO_FATAL_FAILURE(expectAlert(portText("daemon"), "port-held-by-daemon-fr", false));
    EXPECT_EQ(stranger.bytesReceived(), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(startServerOnHerPort());
  ASSERT_NO_FATAL_FAILURE(expectAlert(outsiderText(group), "outsider-again-fr", false));
  EXPECT_TRUE(screen_.waitUntil([&] { return !portTextShown(); }, kWaitMs)) << "the port text stays";
  EXPECT_TRUE(screen_.waitFor([&](const ScreenControl& c) { return c.text == outsiderText(group); }, 0)) << "the command went again";
  const std::string log = endProgram();
  EXPECT_NE(log.find("port " + std::to_string(port_) + " is held by a program of the user daemon"), std::string::npos) << log;
}

// Turned away by the device server at every attempt, her program says each of the ways an
// attempt fails once, then sums it while it lasts (a summary ten seconds on, the next twenty
// seconds after that) and says that it is over once the device server answers her: a few lines
// where each attempt wrote its own. The device server, too, says her refusals once and then
// counts them.
TEST_F(OutsiderEndToEnd, HerAttemptsTurnedAwayAreLoggedOnceThenSummedAndTheirEndOnceTheServerAnswers) {
  const std::string meters = metersGroup();
  ASSERT_FALSE(meters.empty()) << "no group on this machine to be outside of";
  const group* hers = getgrgid(gid_);
  ASSERT_NE(hers, nullptr) << "her group has no name";
  const std::string herGroup = hers->gr_name;
  const std::vector<std::pair<std::string, std::string>> kinds = turnedAwayKinds(port_);
  auto mostSummaries = [&] {
    const std::string log = readBytes(log_);
    size_t most = 0;
    for (const auto& kind : kinds) most = std::max(most, summariesOf(log, kind.first).size());
    return most;
  };
  auto allOver = [&] {
    const std::string log = readBytes(log_);
    for (const auto& kind : kinds) {
      const std::vector<Summary> summed = summariesOf(log, kind.first);
      if (!summed.empty() && summed.back().over.empty()) return false;
    }
    return true;
  };
  ASSERT_NO_FATAL_FAILURE(leaveKeyFile(0640, static_cast<int>(OtherUser::groupWithout("nobody"))));
  ASSERT_NO_FATAL_FAILURE(startServerOnHerPort());
  ASSERT_NO_FATAL_FAILURE(startHerProgram());
  ASSERT_TRUE(eventually([&] { return mostSummaries() >= 2; }, kWaitMs, 200)) << readBytes(log_);
  ASSERT_EQ(server_.stop(), 0) << server_.log();
  const std::string turnedAway = server_.log();
  // Her group becomes the meters' group, the key file's with it: the device server answers her
  // next attempt.
  std::ofstream(root_ / "Library/Preferences/com.merinth.mal.mal") << "tcpPort " << port_ << "\r\n"
                                                                     << "keyGroup " << herGroup << "\r\n";
  ASSERT_NO_FATAL_FAILURE(leaveKeyFile(0640, static_cast<int>(gid_)));
  ASSERT_NO_FATAL_FAILURE(startServerOnHerPort());
  ASSERT_TRUE(eventually(allOver, kWaitMs, 200)) << readBytes(log_);
  const std::string log = endProgram();

  // Each way her attempts failed: its line once, the summaries, the end; the counts add up.
  long failures = 0;
  for (const auto& [name, line] : kinds) {
    SCOPED_TRACE(name);
    const std::vector<std::string> written = linesLike(log, std::regex(line));
    const std::vector<Summary> summed = summariesOf(log, name);
    if (written.empty()) {
      EXPECT_TRUE(summed.empty()) << log;
      continue;
    }
    EXPECT_EQ(written.size(), 1u) << log;
    ASSERT_FALSE(summed.empty()) << log;
    long total = 1;
    for (const Summary& summary : summed) total += summary.more;
    EXPECT_EQ(summed.back().total, total) << log;
    EXPECT_EQ(summed.back().over, "the device server answers") << log;
    failures += total;
  }
  // The server's count of her refused attempts: its first line, and the rest counted. Each of
  // them failed for her.
  const std::string uid = std::to_string(uid_);
  EXPECT_EQ(linesLike(turnedAway, std::regex("Login refused: uid " + uid + " is not a member of the group " + meters +
                                             "; connection closed at once"))
                .size(),
            1u)
      << turnedAway;
  long refusedByServer = 1;
  for (const Summary& summary : summariesOf(turnedAway, "Connections of uid " + uid + " closed at once")) {
    refusedByServer += summary.more;
  }
  EXPECT_GE(failures, refusedByServer) << log << turnedAway;
}

// The device server runs as a user of its own. An administrator gives her the key file, which
// she may not read (0200): it is damaged to her, and the device server's user holding its port
// is no stranger. Given back to the device server's user, the file is the meters' group's again
// and she is told the command that adds her.
TEST_F(OutsiderEndToEnd, AKeyFileGivenToHerIsDamagedToHerAndTheServersOwnUserIsNoStranger) {
  const std::string group = metersGroup();
  ASSERT_FALSE(group.empty()) << "no group on this machine to be outside of";
  const gid_t meters = OtherUser::groupWithout("nobody");
  server_.setUser(OtherUser::id(), meters);
  ASSERT_NO_FATAL_FAILURE(giveHerFolders());
  ASSERT_NO_FATAL_FAILURE(startServerOnHerPort());
  ASSERT_TRUE(fs::is_regular_file(keys_)) << "devhubd made no key file";
  ASSERT_EQ(chown(keys_.c_str(), uid_, meters), 0);
  ASSERT_EQ(chmod(keys_.c_str(), 0200), 0);
  ASSERT_NO_FATAL_FAILURE(startHerProgram());
  ASSERT_NO_FATAL_FAILURE(expectAlert(damagedText(), "her-own-key-file-fr", false));
  ASSERT_EQ(chown(keys_.c_str(), OtherUser::id(), meters), 0);
  ASSERT_EQ(chmod(keys_.c_str(), 0640), 0);
  ASSERT_NO_FATAL_FAILURE(expectAlert(outsiderText(group), "outsider-after-her-own-key-file-fr", false));
  EXPECT_FALSE(portTextShown()) << "the device server's user taken for a stranger";
  const std::string log = endProgram();
  EXPECT_NE(log.find("the key file [" + keys_ + "] cannot be read (Permission denied) by its owner"), std::string::npos) << log;
  EXPECT_EQ(log.find("is held by a program of the user"), std::string::npos) << log;
}

// A FIFO among the desktop's files that GTK reads as the windows start (no writer will ever come):
// the program comes up on GTK's standard settings, says so in its log, and the reports work.
class DesktopFilesEndToEnd : public DamagedFilesEndToEnd {};

const char* const kDesktopFiles[] = {"home/.config/gtk-3.0/settings.ini", "home/.config/gtk-3.0/gtk.css", "home/.drirc"};

TEST_P(DesktopFilesEndToEnd, AFifoAmongTheDesktopsFilesNeverHoldsTheProgram) {
  const fs::path file = root_ / kDesktopFiles[GetParam()];
  fs::create_directories(file.parent_path());
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(viewSnapshot());
  const std::string log = endProgram();
  const std::string told = "The desktop's file " + file.string() + " is a FIFO: the windows use the standard desktop settings";
  const size_t at = log.find(told);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(told, at + 1), std::string::npos) << "told once: " << log;
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo) << "the desktop's file is left as it is";
}

INSTANTIATE_TEST_SUITE_P(GtkFiles, DesktopFilesEndToEnd, ::testing::Range<size_t>(0, std::size(kDesktopFiles)),
                         [](const auto& info) {
                           return std::regex_replace(std::string(kDesktopFiles[info.param]), std::regex("[^A-Za-z0-9]"), "_");
                         });

INSTANTIATE_TEST_SUITE_P(ReportPreferences, DamagedFilesEndToEnd, ::testing::Range<size_t>(0, cases().size()),
                         [](const auto& info) { return std::regex_replace(cases()[info.param].name, std::regex("[^A-Za-z0-9]"), "_"); });

}  // namespace
