#pragma once
// What the buy-level dialog asks of the world map. The map keeps the point
// the player asked to buy until the dialog answers: the map screen
// implements this and hands itself to the dialog it opens.

namespace Zest {

class MapPurchase {
public:
    virtual ~MapPurchase() = default;
    // Buys the offered point with the player's stars.
    virtual void BuyPendingPoint() = 0;
    // Forgets the offered point and frees the map again.
    virtual void DropPendingPoint() = 0;
};

} // namespace Zest
