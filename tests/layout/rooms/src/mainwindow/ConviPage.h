// The page's own file may name its controls.
// RadioGroupYouTube
