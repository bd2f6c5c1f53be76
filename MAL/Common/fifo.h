#pragma once
// A byte ring under a lock: the receive buffer of a serial-bridge port. Bytes are added on the
// loop that receives them and taken on whichever thread the driver reads from.
#include <cstdint>

#include "fileio.h"

struct fifoTypeDef {
  uint8_t* ringBuffer;  // the storage
  int tail;             // where the next byte is written
  int head;             // where the next byte is read
  int len;              // bytes stored
  int size;             // capacity
  MALLOCK critSection;
};

// Makes the ring with room for `size` bytes; false when there is no memory (the ring is then
// empty with size 0, and adding stores nothing).
bool fifo_Init(fifoTypeDef* fifo, int size);
// Forgets every stored byte.
void fifo_Purge(fifoTypeDef* fifo);
// Frees the storage and the lock.
void fifo_Free(fifoTypeDef* fifo);
// Stores up to `count` bytes while there is room; the number stored (the rest is dropped).
int fifo_Add(fifoTypeDef* fifo, const uint8_t* bytes, int count);
// Takes up to `count` bytes, oldest first; the number taken.
int fifo_Retrieve(fifoTypeDef* fifo, uint8_t* buffer, int count);
// Bytes stored now.
int fifo_Length(fifoTypeDef* fifo);
