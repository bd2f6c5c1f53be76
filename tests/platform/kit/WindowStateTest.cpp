// Miniaturising and the keyboard focus: what the application asks of the desktop and what the
// desktop tells it.
#include <memory>
#include <string>
#include <vector>

#include "HeadlessBackend.h"
#include "KitTestSupport.h"

using namespace kit;
using kittest::KitTest;

namespace {

// The headless peer, with every iconify and focus request the window makes written down.
class RecordingPeer : public WindowPeer {
 public:
  RecordingPeer(Window& window, std::unique_ptr<WindowPeer> inner, std::vector<bool>& requests, std::vector<std::string>& focused)
      : window_(window), inner_(std::move(inner)), requests_(requests), focused_(focused) {}
  void show() override { inner_->show(); }
  void hide() override { inner_->hide(); }
  void frameChanged() override { inner_->frameChanged(); }
  void titleChanged() override { inner_->titleChanged(); }
  void invalidate(const Rect& rect) override { inner_->invalidate(rect); }
  void setCursor(Cursor cursor) override { inner_->setCursor(cursor); }
  void makeKey() override {
    focused_.push_back(window_.title());
    inner_->makeKey();
  }
  void setMiniaturized(bool miniaturized) override { requests_.push_back(miniaturized); }
  void setModalFor(Window* parent) override { modalFor = parent ? parent->title() : "(none)"; }
  std::string modalFor;  // the title of the window it was last made modal for

 private:
  Window& window_;
  std::unique_ptr<WindowPeer> inner_;
  std::vector<bool>& requests_;
  std::vector<std::string>& focused_;
};

class RecordingBackend : public HeadlessBackend {
 public:
  std::unique_ptr<WindowPeer> createPeer(Window& window) override {
    return std::make_unique<RecordingPeer>(window, HeadlessBackend::createPeer(window), requests, focused);
  }
  std::vector<bool> requests;
  std::vector<std::string> focused;  // titles of the windows the desktop was asked to focus
};

class WindowStateTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    auto backend = std::make_unique<RecordingBackend>();
    backend_ = backend.get();
    Application::shared().setBackend(std::move(backend));
  }
  void TearDown() override {
    Application::shared().setBackend(std::make_unique<HeadlessBackend>());
    KitTest::TearDown();
  }
  RecordingBackend* backend_ = nullptr;
};

TEST_F(WindowStateTest, DeminiaturizeBringsBackOnlyAMiniaturizedWindow) {
  Window window(Rect(0, 0, 300, 200), Window::Titled | Window::Miniaturizable);
  window.makeKeyAndOrderFront();

  window.deminiaturize();  // not miniaturised: nothing reaches the desktop
  EXPECT_TRUE(backend_->requests.empty());

  window.miniaturize();
  EXPECT_TRUE(window.isMiniaturized());
  window.deminiaturize();
  EXPECT_FALSE(window.isMiniaturized());
  EXPECT_EQ(backend_->requests, (std::vector<bool>{true, false}));
  EXPECT_TRUE(window.isVisible());

  // The user iconified it on the desktop: the application's request brings it back.
  window.noteMiniaturized(true);
  window.deminiaturize();
  EXPECT_EQ(backend_->requests, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(window.isMiniaturized());
}

// Focus the desktop gives is only noted: asking for it again would answer focus with focus, and
// two windows shown one after the other would take it from each other without end. While a modal
// window waits, only it and its own child windows take the keyboard.
TEST_F(WindowStateTest, FocusFromTheDesktopIsNotedWithoutAskingAgainAndStaysOnTheModalWindow) {
  Application& app = Application::shared();
  Window main(Rect(0, 0, 300, 200), Window::Titled);
  main.setTitle("main");
  Window preview(Rect(20, 20, 200, 100), Window::Titled);
  preview.setTitle("preview");
  main.makeKeyAndOrderFront();
  preview.makeKeyAndOrderFront();
  EXPECT_EQ(backend_->focused, (std::vector<std::string>{"main", "preview"}));

  app.windowGainedFocus(main);
  EXPECT_EQ(app.keyWindow(), &main);
  EXPECT_EQ(backend_->focused.size(), 2u) << "the desktop was asked again for the focus it gave";

  auto* session = app.beginModalSession(preview);
  EXPECT_EQ(app.keyWindow(), &preview);
  app.windowGainedFocus(main);
  EXPECT_EQ(app.keyWindow(), &preview) << "a window behind the modal one took the keyboard";
  Window list(Rect(30, 30, 100, 60), Window::Borderless);
  list.setCanBecomeKeyWindow(true);
  preview.addChildWindow(list);
  list.orderFront();
  app.windowGainedFocus(list);
  EXPECT_EQ(app.keyWindow(), &list) << "the modal window's own list did not take the keyboard";
  app.endModalSession(session);
  EXPECT_EQ(backend_->focused, (std::vector<std::string>{"main", "preview", "preview"}));

  Window untitled(Rect(0, 0, 100, 50), Window::Borderless);
  untitled.orderFront();
  app.windowGainedFocus(untitled);
  EXPECT_EQ(app.keyWindow(), &list) << "a window that cannot be key became key";
}

// A modal window is put in front of the window it interrupts (the modal one before it, else the
// main window), and when the innermost of two goes, the keyboard goes back to the one below it,
// not to the main window behind both (which would then hide the waiting window).
TEST_F(WindowStateTest, ModalWindowsStayInFrontOfTheWindowTheyInterrupt) {
  Application& app = Application::shared();
  Window main(Rect(0, 0, 600, 400), Window::Titled);
  main.setTitle("main");
  main.makeKeyAndOrderFront();
  auto modalWindow = [](const char* title) {
    auto w = std::make_unique<Window>(Rect(100, 100, 400, 150), Window::Borderless);
    w->setTitle(title);
    w->setCanBecomeKeyWindow(true);
    return w;
  };
  auto first = modalWindow("first"), second = modalWindow("second");
  auto peerOf = [](Window& w) { return static_cast<RecordingPeer*>(w.peer()); };
  auto* firstSession = app.beginModalSession(*first);
  EXPECT_EQ(peerOf(*first)->modalFor, "main");
  auto* secondSession = app.beginModalSession(*second);
  EXPECT_EQ(peerOf(*second)->modalFor, "first");
  EXPECT_EQ(app.keyWindow(), second.get());

  second->orderOut();
  EXPECT_EQ(app.keyWindow(), first.get()) << "the keyboard went behind the modal window still waiting";
  app.endModalSession(secondSession);
  EXPECT_EQ(peerOf(*second)->modalFor, "(none)");
  first->orderOut();
  app.endModalSession(firstSession);
  EXPECT_EQ(app.keyWindow(), &main);
  EXPECT_EQ(peerOf(*first)->modalFor, "(none)");
}

}  // namespace
