#pragma once
// The built-in catalogue of 142 texts in Chinese and English.
namespace dtu {

class TLangList;

// Appends the catalogue rows, in order, with GBK texts.
void AddBuiltinTexts(TLangList& table);

}  // namespace dtu
