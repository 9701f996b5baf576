// The two parameter tables of the interface: the standard open values and the additional
// parameters, by name (the map's order is the order the info query lists them in).
#pragma once

#include <map>
#include <string>

#include "HalconHost.h"
#include "TbString.h"

struct TbFGParameterEntry {
  float mReal = 0;
  TbString mText;
  INT mInteger = 0;
  INT mType = tbhalcon::PARAM_INTEGER;
};

using TbFGTable = std::map<std::string, TbFGParameterEntry>;

const TbFGTable& TbFGDefaultValues();
const TbFGTable& TbFGParameters();

// The text default of the "name" entry.
inline constexpr const char* TB_FG_NAME = "Vexlor Systems TL4700-CL(tm) Grabber";
