// The brochure's ten services as it prints them, typed in as text: the
// reference that the catalogue's table (core tests) and the window's labels
// (window tests) are checked against. The program itself reads the
// captions from the brochure's layout only.
#pragma once

struct TServiceReference {
    int number;
    const char* picture;
    const char* titleLabel;
    const char* title;  // UTF-8, Persian
    const char* subtitleLabel;
    const char* subtitle;
};

inline constexpr TServiceReference kServices[] = {
    {1, "Image1", "TntLabel16", "طراحي نوار نقاله", "TntLabel17", "( Belt conveyor )"},
    {2, "Image3", "TntLabel13", "طراحي مارپيچها", "TntLabel12", "( Screw Conveyor )"},
    {3, "Image4", "TntLabel14", "طراحي باکت الواتور ", "TntLabel18", "( Bucket elevator )"},
    {4, "Image5", "TntLabel19", "طراحي نقاله زنجيري ", "TntLabel20", "( Drag Chain )"},
    {5, "Image6", "TntLabel21", "طراحي مخازن مواد ", "TntLabel22", "( Bin silo )"},
    {6, "Image7", "TntLabel23", "طراحي داکتينگ", "TntLabel24", "( Ducting )"},
    {7, "Image8", "TntLabel25", "طراحي سازه", "TntLabel26", "( Steel Structure )"},
    {8, "Image9", "TntLabel27", "تدريس  روانکاري ", "TntLabel28", "( Lubrication )"},
    {9, "Image10", "TntLabel29", "بازرسي جوش", "TntLabel30", "VT_RTi_UT_MT"},
    {10, "Image11", "TntLabel31", "طراحي سه بعدی", "TntLabel32", "( 3D Drawing )"},
};
