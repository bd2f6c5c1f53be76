#pragma once
// The receive queue of one HID device: data deliveries waiting for the driver's read. A read
// takes bytes from the oldest delivery only and never spans two deliveries.
#include <cstdint>

#include "fileio.h"

struct LnkQueueNode {
  LnkQueueNode* next = nullptr;
  uint32_t remaining = 0;  // bytes not yet read
  uint32_t offset = 0;     // read position in data
  uint8_t* data = nullptr;
  uint16_t code = 0;       // the report code, 0x20 for data
  uint16_t deviceId = 0;
};

struct LnkQueue {
  LnkQueueNode* head = nullptr;
  LnkQueueNode* tail = nullptr;
  uint32_t byteCount = 0;  // unread payload bytes over all entries
  MALLOCK lock = nullptr;
};

// Empties the queue and creates its lock: 0, or -1 when the lock cannot be made.
int initQueue(LnkQueue* queue);
// Appends a copy of the bytes as one entry: 0, or -1 when memory is short (nothing added).
int addToQueue(LnkQueue* queue, uint16_t code, uint16_t deviceId, const uint8_t* bytes, uint32_t size);
// Copies at most `length` bytes from the oldest entry and returns the count; 0 when empty
// (the outputs are then untouched).
int removeFromQueue(LnkQueue* queue, uint16_t* code, uint16_t* deviceId, uint8_t* buffer, uint32_t length);
// Frees every entry and the lock.
void termQueue(LnkQueue* queue);
// Frees every entry but keeps the queue usable.
void clearQueue(LnkQueue* queue);
