// The anchor layout of a resizable dialog: each control's edges follow the dialog's client area
// or an earlier control of the table, by offset or in proportion, as the table says. Controls
// whose new rectangles would overlap an earlier one collapse to an empty rectangle instead of
// covering it.
#pragma once

#include <vector>

#include "MfcWindow.h"

class DialogLayout {
 public:
  enum Kind : int { OFFSET = 1, PROPORTIONAL = 2, KEEP_WIDTH = 3, KEEP_HEIGHT = 4 };
  enum Side : int { LEFT = 1, TOP = 2, RIGHT = 3, BOTTOM = 4, HCENTER = 5, VCENTER = 6 };

  struct Rule {
    int mKind;
    int mReference;  // 0: the dialog's client area, else the id of an earlier row's control
    int mSide;
  };
  struct Row {
    int mId;
    Rule mLeft;
    Rule mTop;
    Rule mRight;
    Rule mBottom;
  };

  // The new rectangles of aRows for a client area that changed from aInitialClient to aClient;
  // aInitial holds the controls' rectangles as they were at aInitialClient, aTakesPart whether
  // each row's control is visible and without clip-siblings (only those can collide).
  static std::vector<CRect> Compute(const std::vector<Row>& aRows, const CRect& aInitialClient,
                                    const std::vector<CRect>& aInitial, const CRect& aClient,
                                    const std::vector<bool>& aTakesPart);

  // Takes the controls' current rectangles and the client area of aDialog as the initial ones.
  void Init(CWnd& aDialog, std::vector<Row> aRows);
  // Moves and sizes every control of the table for the dialog's current client area.
  void Apply(CWnd& aDialog) const;
  bool IsInitialised() const { return !mRows.empty(); }

 private:
  std::vector<Row> mRows;
  CRect mInitialClient;
  std::vector<CRect> mInitial;
};
