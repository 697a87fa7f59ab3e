#pragma once

namespace encoder {

// The format of the encoded side.
enum TFmt { fmtUUE = 0, fmtBASE64 = 1, fmtQP = 2, fmtURL = 3 };

enum TNTCActions {
  ntcIdle = 0,
  ntcDecodeToFile = 1,
  ntcEncodeToFile = 2,
  ntcDecodeToString = 3,
  ntcEncodeToString = 4
};

// Result codes of the actions (their texts are in NetCodeErrorTexts).
enum NetCodeResult {
  ncOk = 0,
  ncNoBegin = 1,
  ncShortFile = 2,
  ncNoEnd = 3,
  ncCannotCreate = 4,
  ncCannotOpen = 5,
  ncCannotRead = 6,
  ncCannotWrite = 7,
  ncNoFileName = 8,
  ncFileExists = 9,
  ncNoEncodedName = 12,
  ncNoMoreFiles = 18
};

}  // namespace encoder
