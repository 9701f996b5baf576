// The three clock tables: every word, the rates between the steps and outside them.
#include <gtest/gtest.h>

#include "TbSICommand.h"

namespace {

using Table = const char* (*)(float);

// The tables differ in how they cut the rate and in what they give outside their steps. The first
// divides by 5 and truncates, so 14.9 gives step 2 and the 10-MHz word, and 107.5 gives step 21
// like 105. The other two truncate to whole MHz and know just the multiples of 5, so 45.9 finds
// the 45-MHz word but 42.5 falls back to the 20-MHz one.
TEST(SIClockWordsTest, EveryWordOfTheThreeTables) {
  const Table FIVE_MHZ = tbsi::ClockWord;
  const Table SI6600 = tbsi::ClockWordSI6600;
  const Table SI640 = tbsi::ClockWordSI640;
  struct Case {
    // The three functions share one signature, so a plain pointer picks the table for each case.
    Table mTable;
    float mRate;
    const char* mWord;
  };
  // The rows also fix the fallbacks: 115, 0 and -20 give the 10-MHz word in the first table. At 65
  // the SI-640 has its own word, while the SI-6600 has already passed its last step and returns
  // the 20-MHz word.
  const Case lCases[] = {
      // The SI1280, SI-1300, SI-1920 and SI3170: steps of 5 MHz by trunc(rate / 5).
      {FIVE_MHZ, 10.0f, "lc30688E\r"},  {FIVE_MHZ, 14.9f, "lc30688E\r"},  {FIVE_MHZ, 15.0f, "lc328E90\r"},
      {FIVE_MHZ, 20.0f, "lc306886\r"},  {FIVE_MHZ, 25.0f, "lc30B689\r"},  {FIVE_MHZ, 30.0f, "lc37CB8F\r"},
      {FIVE_MHZ, 35.0f, "lc35D40B\r"},  {FIVE_MHZ, 40.0f, "lc306882\r"},  {FIVE_MHZ, 42.5f, "lc306882\r"},
      {FIVE_MHZ, 45.0f, "lc35E709\r"},  {FIVE_MHZ, 45.9f, "lc35E709\r"},  {FIVE_MHZ, 50.0f, "lc34B689\r"},
      {FIVE_MHZ, 55.0f, "lc34B688\r"},  {FIVE_MHZ, 60.0f, "lc36CB8F\r"},  {FIVE_MHZ, 65.0f, "lc367307\r"},
      {FIVE_MHZ, 70.0f, "lc36EE0F\r"},  {FIVE_MHZ, 75.0f, "lc34AE05\r"},  {FIVE_MHZ, 80.0f, "lc346882\r"},
      {FIVE_MHZ, 85.0f, "lc31C00F\r"},  {FIVE_MHZ, 90.0f, "lc31CB8F\r"},  {FIVE_MHZ, 95.0f, "lc31A38B\r"},
      {FIVE_MHZ, 100.0f, "lc336882\r"}, {FIVE_MHZ, 105.0f, "lc36E709\r"}, {FIVE_MHZ, 107.5f, "lc36E709\r"},
      {FIVE_MHZ, 110.0f, "lc365582\r"}, {FIVE_MHZ, 115.0f, "lc30688E\r"}, {FIVE_MHZ, 0.0f, "lc30688E\r"},
      {FIVE_MHZ, -20.0f, "lc30688E\r"},
      // The SI-6600: by whole MHz, 25 to 60; everything else the 20-MHz word.
      {SI6600, 20.0f, "lc306886\r"},    {SI6600, 24.9f, "lc306886\r"},    {SI6600, 25.0f, "lc30b689\r"},
      {SI6600, 30.0f, "lc37cb8f\r"},    {SI6600, 35.0f, "lc35d40b\r"},    {SI6600, 40.0f, "lc306882\r"},
      {SI6600, 42.0f, "lc306886\r"},    {SI6600, 42.5f, "lc306886\r"},    {SI6600, 45.0f, "lc35e709\r"},
      {SI6600, 45.9f, "lc35e709\r"},    {SI6600, 50.0f, "lc34b689\r"},    {SI6600, 55.0f, "lc34b688\r"},
      {SI6600, 60.0f, "lc36cb8f\r"},    {SI6600, 60.5f, "lc36cb8f\r"},    {SI6600, 65.0f, "lc306886\r"},
      {SI6600, 0.0f, "lc306886\r"},     {SI6600, -5.0f, "lc306886\r"},
      // The SI-640: by whole MHz, 25 to 80.
      {SI640, 20.0f, "lc306886\r"},     {SI640, 25.0f, "lc30b689\r"},     {SI640, 30.0f, "lc37cb8f\r"},
      {SI640, 35.0f, "lc35d40b\r"},     {SI640, 40.0f, "lc306882\r"},     {SI640, 42.5f, "lc306886\r"},
      {SI640, 45.0f, "lc35e709\r"},     {SI640, 45.9f, "lc35e709\r"},     {SI640, 50.0f, "lc34b689\r"},
      {SI640, 55.0f, "lc34b688\r"},     {SI640, 60.0f, "lc36cb8f\r"},     {SI640, 65.0f, "lc367307\r"},
      {SI640, 70.0f, "lc36ee0f\r"},     {SI640, 75.0f, "lc34ae05\r"},     {SI640, 80.0f, "lc346882\r"},
      {SI640, 80.9f, "lc346882\r"},     {SI640, 85.0f, "lc306886\r"},     {SI640, 107.5f, "lc306886\r"},
  };
  for (const Case& lCase : lCases) {
    // A function pointer prints nothing useful, so it is turned back into a name for the failure
    // message.
    const char* lTable = lCase.mTable == FIVE_MHZ ? "5 MHz" : lCase.mTable == SI6600 ? "SI-6600" : "SI-640";
    // Compares the whole string, with the closing carriage return and the case of the hex digits:
    // the first table writes lc30B689 where the other two write lc30b689.
    EXPECT_STREQ(lCase.mTable(lCase.mRate), lCase.mWord) << lTable << " " << lCase.mRate;
  }
}

}  // namespace
