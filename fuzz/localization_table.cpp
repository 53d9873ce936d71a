// Feeds arbitrary text to the localization table parser, then looks up every identifier it
// produced in both language columns.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "sdk/TARNLocalization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ghost::fuzz::quietLog();

    const std::string text(reinterpret_cast<const char*>(data), size);
    Tarn::TARNLocalization::Table table;
    Tarn::TARNLocalization::parseStringData(text, table);

    Tarn::TARNLocalization::m_stringData = table;
    for (const int column :
         {Tarn::TARNLocalization::STRING_ENGLISH, Tarn::TARNLocalization::STRING_CHINESE}) {
        Tarn::TARNLocalization::m_currentLanguageIndex = column;
        for (const auto& [id, row] : table) {
            if (row.empty()) __builtin_trap();
            (void)Tarn::TARNLocalization::getString(id);
        }
        (void)Tarn::TARNLocalization::getString(text);
    }
    Tarn::TARNLocalization::resetState();
    return 0;
}
