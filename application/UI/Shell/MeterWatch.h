#pragma once
// The application's side of the meter link: a 1-second timer that makes the first copy of the
// private device data over the UI copy and starts a software meter clock, and the screen state
// machine, run every 1.5 seconds on the main loop in every run-loop mode (so it also runs while
// an alert or a progress window is up). It reacts to a meter being granted and read, its data
// becoming ready and the meter going: it copies the data, keeps the report preferences file in
// place, asks the update service, closes what belonged to a meter that is gone, and chooses the
// screen, the mode, the tabs and the mode menus' check marks.
//
// The private device data is read under the device-data mutex only: every tick takes one
// snapshot of its status fields. Besides the 1.5-second ticks, the meter link's events (a read
// begun or ended, a meter gone) run a tick at once, and a read that began and ended between two
// looks still shows its reading window: the watch counts the reads begun. The update check of a new connection runs behind a hook that
// answers later on the main loop, so the main loop never waits for the network; a check that
// answers after the meter went is dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AlertBox.h"
#include "ProgressBar.h"
#include "Timer.h"

class stDeviceObject;
class UpdateChecker;
enum class MeterLinkEvent;

class MeterWatch {
 public:
  // What the watch asks of the application delegate that runs it; set while it runs (null
  // before launching finishes and in tests without one).
  class Host {
   public:
    // The splash window is still up.
    virtual bool splashShowing() const = 0;
    virtual void enableAutoLaunchItem() = 0;
    // Loads the report preferences and makes the report dates end today.
    virtual void settingReportObject() = 0;
    virtual void checkUpdateMenu() = 0;
    virtual void print() = 0;

   protected:
    ~Host() = default;
  };
  static Host* host();
  static void setHost(Host* host);

  // What the connected branch knows when it chooses the screen.
  struct ConnectionFacts {
    bool updateStarted = false;   // the markers "Update.clf" and "installDone.clf" are both there
    bool updateComplete = false;  // the marker "UpdateComplete.clf" is there
    int updateAvailable = 0;      // the update state's flag (1: an update is available)
    int updateFlag = 0;           // 2: the meter asks for recovery
    bool setUp = false;           // the meter's first start-up sequence was completed
    bool clockDiffers = false;    // the meter clock is more than 300 s away from the computer's
    bool usableResults = false;   // the meter has results, some of a kind the reports show
    bool quickPrint = false;
    bool cancelled = false;       // the reading was cancelled by the user
    bool legacy = false;
    bool guidedReportCompleted = false;
    unsigned firstReportType = 0;  // report type of the report set's first slot; 0: none
  };
  enum class Row {
    UpdateStarted,    // a: start the meter firmware update
    UpdateComplete,   // b: the meter-has-been-updated screen
    UpdateAvailable,  // c: the update-available screen
    ClockDiffers,     // d: the meter clock screen
    ReadingCancelled, // e1: back to the no-meter screen
    QuickPrint,       // e3: create reports, viewer, print
    QuickPrintHome,   // e4
    Reports,          // e5
    NoResults,        // f
    NotSetUp,         // g: the setup wizard
  };
  struct Choice {
    Row row;
    std::vector<std::pair<int, int>> screens;  // (category, tag) in the order they are shown
  };
  // The screen rows, first match wins.
  static Choice chooseConnectedScreen(const ConnectionFacts& facts);

  // The update check of a new connection: it calls `done` on the main loop when the update
  // state holds the service's answer (or the check gave up). By default the update service
  // client asks silently on its worker thread.
  using UpdateCheck = std::function<void(std::function<void()> done)>;
  // Starts the meter firmware update of row a.
  using FirmwareUpdateStart = std::function<void()>;
  // A reading window stays up at least this long before the screen of the read meter replaces
  // it, so that a short read is seen too.
  static constexpr int64_t kReadingWindowMinimumMs = 1000;
  // The notes write of a meter that asks for its default notes is waited for this long at most.
  static constexpr int kDefaultNotesPolls = 6;
  static constexpr double kDefaultNotesPollSeconds = 0.1;

  MeterWatch();
  ~MeterWatch();
  MeterWatch(const MeterWatch&) = delete;
  MeterWatch& operator=(const MeterWatch&) = delete;

  // Starts the 1-second copy timer and the 1.5-second state machine, and listens to the meter link.
  void showProgress();
  // The meter link's listener (any thread): notes a read begun and runs a tick on the main loop.
  void meterLinkChanged(MeterLinkEvent event);
  // The 1-second timer: the first copy of the private object, then the software clock.
  void handleSharedMemory();
  // The 60-second software clock of the UI copy; refreshes the meter clock from the meter link.
  void pxuClock();
  // One tick of the state machine.
  void handleUIScreen();
  // The reading progress window, held back while the splash is up.
  void progressBardeley();
  void handleProgressBar();
  // One of the first nRecordCnt results of the UI copy is of a kind the reports show.
  static bool recordValidate(const stDeviceObject& ui);
  // Fills the report engine's display values when the meter shows mmol/L.
  static void setGlucoseUnit();
  // "/Applications/Vantrel Obrixa/Backup Files/" with its parents.
  static void createBackupFolder();
  // The meter asks for its default notes: four texts of its language, written at once.
  void SaveDefaultNotes(std::function<void()> then);

  void setUpdateCheck(UpdateCheck check) { updateCheck_ = std::move(check); }
  void setFirmwareUpdateStart(FirmwareUpdateStart start) { firmwareUpdateStart_ = std::move(start); }

  // ---- state, for the shell and for tests
  ProgressBar* firmwareProgressBar() const { return firmwareProgressBar_.get(); }
  AlertBox* alert2() const { return alert2_.get(); }
  // The alert about a program of another user on the device server's port, while it is told.
  AlertBox* portHolderAlert() const { return portHolderAlert_.get(); }
  // The alert about a key file this person cannot use, while it is told.
  AlertBox* keyFileAlert() const { return keyFileAlert_.get(); }
  bool commandFlag() const { return commandFlag_; }
  int intialValue() const { return intialValue_; }
  int intialNometer() const { return intialNometer_; }
  bool pbFirstTime() const { return pbFirstTime_; }
  int isDeviceConnected() const { return isDeviceConnected_; }
  // Ticks that chose a screen for a meter whose data became ready.
  int connectionsHandled() const { return connectionsHandled_; }
  // Reading windows opened so far.
  int readingWindowsShown() const { return readingWindowsShown_; }
  // An update check of a connection is awaited.
  bool awaitingConnection() const { return awaiting_; }

 private:
  // The status fields of the private object, taken under the mutex at the start of a tick.
  struct Snapshot {
    int plugged = 0;
    int connected = 0;
    int eFlag = 0;
    bool commandFailed = false;
    bool setDefaultNotes = false;
    int updateFirmware = 0;
    int firstStart = 0;
    unsigned readsBegun = 0;
  };
  Snapshot takeSnapshot() const;
  void tick();
  // One change of state as the snapshot `s` shows it.
  void step(const Snapshot& s);
  // How long the reading window has been up; a large value when none is up.
  int64_t readingWindowUpMs() const;
  void connectedBranch(const Snapshot& s);
  void continueConnected(uint64_t generation);
  void finishConnected(uint64_t generation);
  void applyChoice(const Choice& choice);
  ConnectionFacts gatherFacts();
  void disconnectedBranch(const Snapshot& s);
  void settlePass(const Snapshot& s);
  void endOfTick();
  void placeReportPreferences();
  void closeFirmwareProgressBar();
  void closeMeterWindows();
  // Sets the private object's m_eFlag from 8 to 2: the detach has been handled.
  static void handBackDetach();
  void showFirmwareFailureAlert();
  // A person who may not read the device server's key file never reaches a meter: told after
  // the splash, once per problem, in her language. One outside the meters' group is told the
  // command that adds her account to it and to log in again; a key file damaged to her is told
  // with the one command that repairs it. The alert goes by itself once the key file is read
  // again, and a problem that comes back is told again.
  void tellKeyFileProblem();
  void closeKeyFileAlert();
  // A program of another user on the device server's port (the server is away): the person is
  // told once while it holds the port, with the port and the user, in place of what was told of
  // the key file; the alert goes by itself once the device server answers again or the kernel
  // can no longer name who answers, and the key file's problem, if any, is told again.
  void tellPortHolder();
  // The first copy of the private object is over the UI copy: the 1-second timer makes no other,
  // and the software clock starts (once).
  void firstCopyMade();

  std::shared_ptr<kit::Timer> timerForDeviceFlag_, timerForUIScreen_, timerForClock_, timerForProgressBar_,
      defaultNotesTimer_, readingWindowHold_;
  std::unique_ptr<ProgressBar> firmwareProgressBar_;
  std::shared_ptr<AlertBox> alert2_;
  std::shared_ptr<AlertBox> keyFileAlert_;
  std::string keyFileProblemTold_;  // the key file's problem as last told; empty: none
  std::shared_ptr<AlertBox> portHolderAlert_;
  std::string portHolderTold_;  // "port uid" of the holder last told; empty: none
  UpdateCheck updateCheck_;
  std::unique_ptr<UpdateChecker> updateChecker_;
  FirmwareUpdateStart firmwareUpdateStart_;

  int intialValuePludge_ = -1;
  int intialValue_ = -1;
  int intialNometer_ = -1;
  int isDeviceConnected_ = 0;
  bool pbFirstTime_ = false;
  bool pxuFlag_ = false;
  bool commandFlag_ = false;
  bool inTick_ = false;
  bool awaiting_ = false;
  // Counts the changes of connection: a continuation of an older one is dropped.
  uint64_t generation_ = 0;
  int connectionsHandled_ = 0;
  // Reads begun, counted by the listener under the device-data mutex, and the count last handled.
  unsigned readsBegun_ = 0;
  unsigned readsSeen_ = 0;
  int readingWindowsShown_ = 0;
  int64_t readingWindowOpenedMs_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
