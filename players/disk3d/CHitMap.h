#ifndef PLAYER_CHITMAP_H
#define PLAYER_CHITMAP_H

#include "CRefCounter.h"

#include <stdint.h>

// Which skin control owns each client pixel: one id per pixel, rows from the top, 0 for none.
class CHitMap : public Quendral::Kernal::CRefCounter
{
public:
    CHitMap(unsigned width, unsigned height);
    ~CHitMap() override;

    unsigned GetWidth() const { return m_Width; }
    unsigned GetHeight() const { return m_Height; }
    // 0 outside the map; coordinates compare as unsigned, so negative ones find nothing.
    int GetId(int x, int y) const;
    // Nothing outside the map.
    void SetId(int x, int y, int id);

private:
    CHitMap(const CHitMap&);
    CHitMap& operator=(const CHitMap&);

    unsigned m_Width;
    unsigned m_Height;
    int32_t* m_Ids;
};

#endif
