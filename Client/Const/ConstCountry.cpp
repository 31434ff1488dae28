// The countries an account's postal address can name: each with the text of
// its name and its two-letter code, in no particular order (the address page
// sorts them for display).
#include "Client/Const/Const.h"

#include <iterator>

namespace {

struct Country {
    uint32_t        nameId;
    const char16_t* code;
};

// Name texts are numbered from 1800 in the order of this table.
constexpr Country kCountries[] = {
    {1800, u"AT"}, {1801, u"AU"}, {1802, u"BE"}, {1803, u"BR"}, {1804, u"CA"}, {1805, u"CH"}, {1806, u"CN"},
    {1807, u"CZ"}, {1808, u"DE"}, {1809, u"DK"}, {1810, u"ES"}, {1811, u"FI"}, {1812, u"FR"}, {1813, u"GB"},
    {1814, u"GR"}, {1815, u"HU"}, {1816, u"IE"}, {1817, u"IT"}, {1818, u"JP"}, {1819, u"KR"}, {1820, u"LU"},
    {1821, u"MX"}, {1822, u"NL"}, {1823, u"NO"}, {1824, u"NZ"}, {1825, u"PL"}, {1826, u"PT"}, {1827, u"RU"},
    {1828, u"SE"}, {1829, u"TW"}, {1830, u"US"},
};

}  // namespace

uint32_t ConstCountryGetNameId(uint32_t index) {
    return index < std::size(kCountries) ? kCountries[index].nameId : 0;
}

const char16_t* ConstCountryGetCode(uint32_t index) {
    return index < std::size(kCountries) ? kCountries[index].code : nullptr;
}
