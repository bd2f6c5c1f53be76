/*
 * Finds and clears the change marks in one slot's records, and makes and releases the collection
 * that holds them. The counts that bound the tag and reminder walks sit in the MeterTop of that
 * same collection, so without a MeterTop there is nothing to look at.
 */
#include "MALClientDevice.h"

MALClientDevice::~MALClientDevice() { freeCollection(); }

// Tags and reminders are looked at only up to the held count, so a mark left in an element beyond
// it does not make the slot pending.
bool MALClientDevice::WriteChangesPending() const {
  if (collection == nullptr || collection->meterTop == nullptr) return false;
  if (collection->meterTop->changeMask != 0) return true;
  const MeterSecond* second = collection->meterSecond;
  if (second != nullptr && (second->changeMask != 0 || second->changeMask2 != 0)) return true;
  int32_t tags = meterRecordsHeld(collection, kMeterTagRecord);
  for (int32_t i = 0; i < tags; ++i) {
    if (collection->tags[i].changed != 0) return true;
  }
  int32_t reminders = meterRecordsHeld(collection, kMeterReminderRecord);
  for (int32_t i = 0; i < reminders; ++i) {
    if (collection->reminders[i].changed != 0) return true;
  }
  return false;
}

void MALClientDevice::clearChangeMarks(uint16_t type) {
  if (collection == nullptr || collection->meterTop == nullptr) return;
  switch (type) {
    case kMeterTopRecord:
      // Only the mask goes; the counts stay, so tags and reminders can still be cleared
      // afterwards.
      collection->meterTop->changeMask = 0;
      break;
    case kMeterSecondRecord:
      if (collection->meterSecond != nullptr) {
        collection->meterSecond->changeMask = 0;
        collection->meterSecond->changeMask2 = 0;
      }
      break;
    case kMeterTagRecord:
      for (int32_t i = 0; i < meterRecordsHeld(collection, kMeterTagRecord); ++i) {
        collection->tags[i].changed = 0;
      }
      break;
    case kMeterReminderRecord:
      for (int32_t i = 0; i < meterRecordsHeld(collection, kMeterReminderRecord); ++i) {
        collection->reminders[i].changed = 0;
      }
      break;
    default:
      break;
  }
}

bool MALClientDevice::ensureCollection() {
  if (collection == nullptr) {
    // Reminders go before tags here, as allocMeterCollection takes them, although the block stores
    // tags first.
    collection = allocMeterCollection(1, kStandardResults, kStandardEvents, kStandardReminders,
                                      kStandardTags, kStandardTagTables);
  }
  return collection != nullptr;
}

void MALClientDevice::freeCollection() {
  freeMeterCollection(collection);
  // The null keeps the destructor from freeing the block a second time and lets ensureCollection
  // make a new one.
  collection = nullptr;
}
