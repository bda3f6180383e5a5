#ifndef PLAYER_CREDITSLINES_H
#define PLAYER_CREDITSLINES_H

// The lines of the credits panel, relative to the panel's top left. A swaying line moves by up to
// CreditsSway pixels either side, its phase behind the line before; the asset checks measure every
// line with the shipped font against the panel at the widest sway.
struct SCreditsLine
{
    const char* text;
    float x;
    float y;
    bool sways;
    float phase;
};

const float CreditsSway = 20.0f;
const int CreditsLineCount = 5;
const SCreditsLine CreditsLines[CreditsLineCount] = {
    {"Coding by Tarvin Oskelund", 50.0f, 80.0f, true, 0.0f},
    {"Skin & Design by Meri Valtanen", 35.0f, 95.0f, true, 0.5f},
    {"Music by", 100.0f, 125.0f, false, 0.0f},
    {"Jorun Hale & Ilse Marr & Pekko Dun", 40.0f, 140.0f, true, 1.0f},
    {"Aino Serkola & Bram Uldervik", 45.0f, 155.0f, true, 1.5f},
};

#endif
