/*
 * Converts Portuguese text to Windows-1252 and back, expecting one byte per character, 0xE7 for ç,
 * 0x80 for € and a question mark for a character the code page lacks.
 */
#include <gtest/gtest.h>

#include "core/Text.h"

namespace quiravo {
namespace {

TEST(Cp1252Test, RoundTripsPortugueseTextAndTheSpecialRange) {
    const QString text = QStringLiteral("Descrição Módulo Cálculos € – “x”");
    const QByteArray bytes = ToCp1252(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0xE7);  // ç
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(bytes.indexOf('\x80'))), 0x80);
    EXPECT_EQ(FromCp1252(bytes), text);
    EXPECT_EQ(ToCp1252(QStringLiteral("日")), QByteArray("?"));
}

}  // namespace
}  // namespace quiravo
