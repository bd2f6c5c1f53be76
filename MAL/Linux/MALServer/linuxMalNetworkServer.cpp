#include "linuxMalNetworkServer.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MalSocketWriter.h"
#include "fileio.h"

int malSendTimeoutMs = 5000;

namespace {
// The sending thread only builds and sends frames: a small stack is plenty, and a thousand
// idle clients must not cost a thousand full-size stacks.
constexpr size_t kSendStackBytes = 256 * 1024;
}  // namespace

linuxMalServerMsg::linuxMalServerMsg(int socket) : socket_(socket) {
  // Frames go out as they are written: the last small ones of an answer must not wait for the
  // client to acknowledge the ones before.
  int one = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

linuxMalServerMsg::~linuxMalServerMsg() {
  finish();
  if (socket_ >= 0) close(socket_);
}

bool linuxMalServerMsg::startSending() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kSendStackBytes);
  int error = pthread_create(&sender_, &attributes, &linuxMalServerMsg::sendThreadMain, this);
  pthread_attr_destroy(&attributes);
  senderRunning_ = error == 0;
  errno = error;
  return senderRunning_;
}

void* linuxMalServerMsg::sendThreadMain(void* self) {
  static_cast<linuxMalServerMsg*>(self)->clientSendThread();
  return nullptr;
}

void linuxMalServerMsg::hangUp() { shutdown(socket_, SHUT_RDWR); }

int linuxMalServerMsg::sendToMalClient(std::vector<uint8_t> frames) { return queue({std::move(frames), nullptr}); }

int linuxMalServerMsg::sendCompletedToMalClient(std::vector<uint8_t> bytes, const FrameCompletion& complete) {
  return queue({std::move(bytes), complete});
}

int linuxMalServerMsg::queue(Outgoing outgoing) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (closing_) return -1;
    // The sending thread comes with the first frame: a connection that never hears anything
    // (one that does not log in) costs no thread.
    if (!senderRunning_ && !startSending()) {
      // No thread for it (the system's limit): this client goes, the server serves on.
      eprintf(1, "%d: connection not set up (errno %d), client dropped\n", clientIndex(), errno);
      closing_ = true;
      hangUp();
      return -1;
    }
    if (outgoingBytes_ + outgoing.bytes.size() > kMalServerMaxQueuedBytes) {
      eprintf(1, "%d: client does not read, dropped\n", clientIndex());
      closing_ = true;
      hangUp();
      wake_.notify_all();
      return -1;
    }
    outgoingBytes_ += outgoing.bytes.size();
    outgoing_.push_back(std::move(outgoing));
    // The sending thread waits only while nothing is queued.
    if (outgoing_.size() > 1) return 0;
  }
  // Woken once the lock is free, so that it does not wake only to wait for it.
  wake_.notify_all();
  return 0;
}

bool linuxMalServerMsg::sendAll(const std::vector<std::vector<uint8_t>>& frames) {
  MalSocketWriter writer(socket_);
  MalSocketWriter::Result result = writer.write(frames, malSendTimeoutMs);
  if (result == MalSocketWriter::Result::kSent) return true;
  if (result == MalSocketWriter::Result::kTimedOut) {
    eprintf(1, "%d: send timed out, client dropped\n", clientIndex());
  } else {
    const MalSocketWriter::Failure& failure = writer.failure();
    eprintf(1, "send returned %d (totlen %d  remainLen %d  errno %d)\n", static_cast<int>(failure.returned),
            static_cast<int>(failure.pieceLength), static_cast<int>(failure.pieceLeft), failure.error);
  }
  return false;
}

void linuxMalServerMsg::clientSendThread() {
  std::vector<Outgoing> taken;
  std::vector<std::vector<uint8_t>> frames;
  for (;;) {
    size_t bytes = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !outgoing_.empty(); });
      if (closing_) return;
      taken.swap(outgoing_);
    }
    for (Outgoing& outgoing : taken) {
      // Counted as queued: what the completion adds is the frames' heads.
      bytes += outgoing.bytes.size();
      if (outgoing.complete) outgoing.complete(outgoing.bytes);
      frames.push_back(std::move(outgoing.bytes));
    }
    taken.clear();
    bool sent = sendAll(frames);
    std::lock_guard<std::mutex> guard(mutex_);
    keepSpare(frames);
    frames.clear();
    // Bytes count against the client's limit until they have gone out.
    outgoingBytes_ -= bytes;
    if (!sent) {
      closing_ = true;
      hangUp();
      return;
    }
  }
}

std::vector<uint8_t> linuxMalServerMsg::takeSpareBuffer() {
  std::lock_guard<std::mutex> guard(mutex_);
  return std::move(spare_);
}

void linuxMalServerMsg::keepSpare(std::vector<std::vector<uint8_t>>& sent) {
  std::vector<uint8_t>* largest = &spare_;
  for (auto& frames : sent) {
    if (frames.capacity() > largest->capacity() && frames.capacity() <= kMalServerMaxSpareBytes) largest = &frames;
  }
  if (largest == &spare_) return;
  spare_.swap(*largest);
  spare_.clear();
}

void linuxMalServerMsg::finish() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  if (senderRunning_) pthread_join(sender_, nullptr);
  senderRunning_ = false;
}
