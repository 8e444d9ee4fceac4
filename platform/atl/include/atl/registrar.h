// The registrar: runs registration scripts.
//
// A script names root keys (HKCR, HKCU, HKLM, HKU or their long names) and
// below them, in braces, keys, their default values and named values:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {00000000-0000-0000-0000-000000000001} = s 'Foo Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Both'
//               }
//           }
//       }
//   }
//
// Values are s 'text', d 'number' (decimal or 0x hex), b 'hex bytes' or
// m 'text\0text' (strings separated by \0); a quote inside a string is doubled.
// %NAME% anywhere is replaced by the text given for NAME, taken literally (a
// quote in it ends nothing); %% is a percent sign.
//
// Register mode writes every key and value; a ForceRemove key is deleted first
// and a Delete key is deleted (its block is not run). Unregister mode deletes
// ForceRemove keys whole, keeps NoRemove keys (their script values and
// children are still removed), removes the values the script writes, and
// deletes a plain key when nothing is left in it after its children were
// processed. A script is parsed whole before anything is written: a script
// with an error changes nothing.
#pragma once

#include <map>
#include <string>

#include "comrt/types.h"

namespace ATL {

class CRegObject {
  public:
    CRegObject() = default;

    // Replaceable names, compared without regard to case.
    HRESULT AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem);
    HRESULT ClearReplacements();

    // The script as UTF-16 or UTF-8 text. A parse error is DISP_E_EXCEPTION; a
    // failing registry call ends the run with HRESULT_FROM_WIN32 of its status.
    // Either sets the thread's error object with the description.
    HRESULT StringRegister(LPCOLESTR lpszScript);
    HRESULT StringUnregister(LPCOLESTR lpszScript);
    HRESULT StringRegister(const char* pszScript);
    HRESULT StringUnregister(const char* pszScript);

    // What the last run reported ("" after a success): for a parse error the
    // line and column and what was expected.
    const std::string& GetErrorText() const { return m_errorText; }

  private:
    HRESULT Run(const std::u16string& script, bool bRegister);

    std::map<std::u16string, std::u16string> m_replacements;  // upper-case names
    std::string m_errorText;
};

}  // namespace ATL
