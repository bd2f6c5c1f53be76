// Miniaturising: what the application asks of the desktop and what the desktop tells it.
#include <memory>
#include <vector>

#include "HeadlessBackend.h"
#include "KitTestSupport.h"

using namespace kit;
using kittest::KitTest;

namespace {

// The headless peer, with every iconify request the window makes written down.
class RecordingPeer : public WindowPeer {
 public:
  RecordingPeer(std::unique_ptr<WindowPeer> inner, std::vector<bool>& requests)
      : inner_(std::move(inner)), requests_(requests) {}
  void show() override { inner_->show(); }
  void hide() override { inner_->hide(); }
  void frameChanged() override { inner_->frameChanged(); }
  void titleChanged() override { inner_->titleChanged(); }
  void invalidate(const Rect& rect) override { inner_->invalidate(rect); }
  void setCursor(Cursor cursor) override { inner_->setCursor(cursor); }
  void makeKey() override { inner_->makeKey(); }
  void setMiniaturized(bool miniaturized) override { requests_.push_back(miniaturized); }

 private:
  std::unique_ptr<WindowPeer> inner_;
  std::vector<bool>& requests_;
};

class RecordingBackend : public HeadlessBackend {
 public:
  std::unique_ptr<WindowPeer> createPeer(Window& window) override {
    return std::make_unique<RecordingPeer>(HeadlessBackend::createPeer(window), requests);
  }
  std::vector<bool> requests;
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

}  // namespace
