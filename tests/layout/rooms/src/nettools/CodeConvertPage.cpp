// The page's own file may name its controls.
void CodeConvertPage::reset() { c_.RadioGroupUtilOut->setItemIndex(0); }
