#pragma once
// What the PLY and OFF targets share: any bytes through a reader of the registry, flat, smooth
// and by the exact reference path. The reader either passes on one whole object with finite
// values, the same triangles each way, or raises one of its own errors before passing on
// anything at all.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/convert.h"
#include "core/lines.h"
#include "core/read/registry.h"
#include "core/run.h"
#include "fuzz/stl_sink.h"

namespace meshmill::fuzz {

inline void CheckIndexedReader(std::string_view format, std::string_view source, const std::uint8_t* data,
                               std::size_t size) {
    const std::string name = StoredInput(data, size);
    const ReaderFormat* reader = ReaderNamed(format);
    Require(reader != nullptr);
    NullStatus nullStatus;
    bool failed = false;
    std::uint64_t facets = 0;
    for (int pass = 0; pass < 3; ++pass) {
        ShownState shown;
        RunState state(shown, nullStatus, pass == 2);
        ConvertOptions options;
        options.format = reader;
        options.output.smooth = pass == 1;
        options.stl.creaseDegrees = size > 0 ? data[0] % 181 : 30;
        CheckingSink sink(source);
        SolidInfo solid;
        LineFile input;
        input.OpenRead(name);
        bool thisFailed = false;
        try {
            reader->read(ReadRun{input, sink, solid, state, name, options});
            Require(sink.Done() && sink.facets > 0);
        } catch (const Exception&) {
            Require(sink.Fresh());
            thisFailed = true;
        }
        if (pass == 0) {
            failed = thisFailed;
            facets = sink.facets;
        } else {
            Require(thisFailed == failed && sink.facets == facets);
        }
    }
}

}  // namespace meshmill::fuzz
