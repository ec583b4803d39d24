// A product code and the promotion group its range puts it in: reference products from
// 1000000 to 4999999, the groups 50000 .. 90000 from 5000000 to 9999999, nothing outside.
#pragma once

#include <QString>

namespace quiravo {

enum class CodeGroup { None, Normal, G50000, G60000, G70000, G80000, G90000 };

class ProductCode {
  public:
    constexpr ProductCode() = default;
    constexpr explicit ProductCode(int value) : value_(value) {}
    // The code a text holds, trimmed; 0 when it is not a number.
    static ProductCode FromText(const QString& text);

    constexpr int Value() const { return value_; }
    constexpr CodeGroup Group() const {
        if (value_ >= 1000000 && value_ <= 4999999) return CodeGroup::Normal;
        if (value_ < 5000000 || value_ > 9999999) return CodeGroup::None;
        return static_cast<CodeGroup>(static_cast<int>(CodeGroup::G50000) + value_ / 1000000 - 5);
    }
    constexpr bool IsReference() const { return Group() == CodeGroup::Normal; }
    constexpr bool InGroup(CodeGroup group) const { return Group() == group; }
    // 0 .. 4 for the groups 50000 .. 90000, -1 otherwise.
    constexpr int GroupIndex() const {
        const CodeGroup g = Group();
        return g == CodeGroup::None || g == CodeGroup::Normal ? -1 : static_cast<int>(g) - 2;
    }
    // The promotion panel's group of a code from 5000000 up (codes beyond 9999999 fall in
    // the 90000 group there), -1 below.
    constexpr int PanelGroupIndex() const {
        if (value_ < 5000000) return -1;
        return value_ > 9999999 ? 4 : GroupIndex();
    }
    // The label the writes use: "NORMAL" for any code outside the groups, "50000" ..
    // "90000" for a group.
    QString WriteLabel() const;
    // The label of minimum-price messages: "NORMAL", "50.000" .. "90.000", or empty for a
    // code outside 1000000 to 9999999.
    QString MessageLabel() const;

    constexpr bool operator==(const ProductCode&) const = default;

  private:
    int value_ = 0;
};

// The group of an index 0 .. 4 and its labels, "50000" / "50.000".
QString GroupWriteLabel(int groupIndex);
QString GroupMessageLabel(int groupIndex);

}  // namespace quiravo
