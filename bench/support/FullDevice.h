#pragma once
// A meter whose result store is full, for the benchmarks of the reports: 1014 records, six a day
// for 170 days (four readings, a calculator dose with carbohydrate, a long-acting dose), newest
// first as a meter sends them, ending yesterday.
constexpr int kFullDeviceDays = 170;

// Fills the UI device data with the full meter, or with its newest `records` records only.
void fillFullDevice(int records = 1014);
