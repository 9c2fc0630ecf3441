// Wording of trap bindings: the nine named variables with their scaled values,
// and other text-valued bindings as their raw text.
#pragma once

#include "framework/collections.h"
#include "framework/string.h"
#include "winsnmp/winsnmp.h"

// Longest raw text taken from a binding's octets.
constexpr int MAX_TRAP_TEXT = 255;

// TRUE when the text's first six characters read as a number above 199701.
BOOL IsRecentStamp(const CString& strText);

// The line for one binding; FALSE when the binding is not worded. mapNames maps
// OID texts to display names. bDropRecentStamps drops raw texts that begin with
// a recent date stamp.
BOOL FormatTrapLine(const CMapStringToString& mapNames, const CString& strOid, const smiVALUE* pValue,
                    BOOL bDropRecentStamps, CString& strLine);
