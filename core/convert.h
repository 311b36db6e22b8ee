#pragma once
// The conversion run: one render file in, one POV-Ray include file out, one object per solid.

#include <string_view>

#include "core/lines.h"
#include "core/records.h"
#include "core/shortline.h"

namespace meshmill {

// How a run shows progress; the window implements it, the batch tool too.
class StatusSink {
public:
    virtual void ShowStatus() = 0;

protected:
    ~StatusSink() = default;
};

// The word shown after "converting ": the current solid's name, "ready" after a successful run.
extern ShortLine StatusName;

// One complete run. ShowStatus is called after the bounds reset, after each solid's name was
// found, after each solid's last line was written and, with StatusName "ready", at the end.
// The input is opened before the output, so an input that cannot be opened leaves the output
// untouched; input and output naming the same file are refused before the output is opened.
// Any failure raises (EInOutError, EConvertError) after everything the run holds is released;
// the output keeps every byte written before it.
void ConvertFile(std::string_view inputName, std::string_view outputName, bool rotate, bool smooth,
                 bool manipulate, std::string_view manipText, StatusSink& sink);

// One solid block, from the current input position.
void ConvertSolid(LineFile& input, LineFile& output, TSolid& solid, StatusSink& sink);

}  // namespace meshmill
