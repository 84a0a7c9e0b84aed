// A font description realised for the screen: the face, the height in twips as points
// (twips / 20) and the four style bits.
#pragma once

#include <QFont>

class KFont;

QFont ScreenFont(const KFont& font);
