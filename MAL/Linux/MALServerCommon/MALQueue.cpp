/*
 * Keeps deliveries in a linked list, added at the tail and read from the head, with byteCount
 * following the unread bytes. Only termQueue takes the queue's lock itself, so threads sharing a
 * queue must hold it around the other calls.
 */
#include "MALQueue.h"

#include <cstring>
#include <new>

int initQueue(LnkQueue* queue) {
  queue->head = nullptr;
  queue->tail = nullptr;
  queue->byteCount = 0;
  queue->lock = MalCreateLock();
  return queue->lock != nullptr ? 0 : -1;
}

int addToQueue(LnkQueue* queue, uint16_t code, uint16_t deviceId, const uint8_t* bytes, uint32_t size) {
  auto* node = new (std::nothrow) LnkQueueNode;
  if (node == nullptr) return -1;
  node->data = new (std::nothrow) uint8_t[size > 0 ? size : 1];
  if (node->data == nullptr) {
    delete node;
    return -1;
  }
  // With size 0 nothing is copied, so bytes may then be null.
  if (size > 0) memcpy(node->data, bytes, size);
  node->remaining = size;
  node->code = code;
  node->deviceId = deviceId;
  if (queue->tail != nullptr) {
    queue->tail->next = node;
  } else {
    queue->head = node;
  }
  queue->tail = node;
  queue->byteCount += size;
  return 0;
}

static void freeHead(LnkQueue* queue) {
  LnkQueueNode* node = queue->head;
  queue->head = node->next;
  // Without this reset the next addToQueue would link its node to the freed one.
  if (queue->head == nullptr) queue->tail = nullptr;
  delete[] node->data;
  delete node;
}

int removeFromQueue(LnkQueue* queue, uint16_t* code, uint16_t* deviceId, uint8_t* buffer, uint32_t length) {
  LnkQueueNode* node = queue->head;
  if (node == nullptr) return 0;
  if (code != nullptr) *code = node->code;
  if (deviceId != nullptr) *deviceId = node->deviceId;
  // Of a 10-byte entry, a read of 4 leaves offset 4 and remaining 6; a following read of 8 returns
  // 6 and frees the entry.
  if (length < node->remaining) {
    memcpy(buffer, node->data + node->offset, length);
    node->offset += length;
    node->remaining -= length;
    queue->byteCount -= length;
    return static_cast<int>(length);
  }
  uint32_t count = node->remaining;
  if (count > 0) memcpy(buffer, node->data + node->offset, count);
  queue->byteCount -= count;
  freeHead(queue);
  return static_cast<int>(count);
}

void clearQueue(LnkQueue* queue) {
  while (queue->head != nullptr) freeHead(queue);
  queue->byteCount = 0;
}

void termQueue(LnkQueue* queue) {
  // Kept locally because the field is cleared before the lock is released and freed.
  MALLOCK lock = queue->lock;
  if (lock != nullptr) MalLock(lock);
  clearQueue(queue);
  queue->lock = nullptr;
  if (lock != nullptr) {
    MalUnLock(lock);
    MalFreeLock(lock);
  }
}
