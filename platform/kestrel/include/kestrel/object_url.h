// CObUrl: an object URL, a class name (possibly empty) and named string
// properties rendered to one text and read back from it.
//
// The text is the class name, then "?" and the properties as name "=" value,
// joined by "&". Every "%", "?", "&" and "=" inside a class name, a name or a
// value is written as "%" and two hexadecimal digits, so any value (the text
// of another object URL, an IOR) comes back unchanged. Property names are
// found without regard to case; setting a name that is there replaces its
// value in place.
#pragma once

#include <utility>
#include <vector>

#include "kestrel/swcharstring.h"

class CObUrl {
  public:
    CObUrl() = default;
    // Reads text; a text that is no object URL (a broken "%" escape, a
    // property without "=") leaves the object empty and IsValid false.
    explicit CObUrl(const Kestrel400::SWCharString& text);

    bool IsValid() const { return m_valid; }

    void SetClassName(const Kestrel400::SWCharString& name) { m_className = name; }
    const Kestrel400::SWCharString& GetClassNameW() const { return m_className; }

    void SetPropString(const Kestrel400::SWCharString& name, const Kestrel400::SWCharString& value);
    // False when there is no property of that name.
    bool GetPropString(const Kestrel400::SWCharString& name, Kestrel400::SWCharString& value) const;
    size_t GetPropCount() const { return m_props.size(); }

    Kestrel400::SWCharString MakeURL() const;

  private:
    bool Parse(const Kestrel400::SWCharString& text);

    Kestrel400::SWCharString m_className;
    std::vector<std::pair<Kestrel400::SWCharString, Kestrel400::SWCharString>> m_props;
    bool m_valid = true;
};
