// Writes the light tonal-spot scheme of each seed below, every role, as seed<TAB>role<TAB>ARGB.
// Run: npm install && npm run golden
import { Hct, MaterialDynamicColors, SchemeTonalSpot } from '@material/material-color-utilities';

const seeds = [
  0xff673ab7, // the app's seed
  0xffff0000, // saturated red
  0xff00ff00, // saturated green
  0xff0000ff, // saturated blue
  0xff808080, // grey
  0xff050505, // near-black
  0xfffafafa, // near-white
  0xffffeb3b, // yellow: the hue where tone 40 struggles for contrast
  0xff009688, // teal
];

const roles = [
  'background', 'onBackground', 'surface', 'surfaceDim', 'surfaceBright', 'surfaceContainerLowest',
  'surfaceContainerLow', 'surfaceContainer', 'surfaceContainerHigh', 'surfaceContainerHighest', 'onSurface',
  'surfaceVariant', 'onSurfaceVariant', 'inverseSurface', 'inverseOnSurface', 'outline', 'outlineVariant',
  'shadow', 'scrim', 'surfaceTint', 'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'inversePrimary', 'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer', 'tertiary',
  'onTertiary', 'tertiaryContainer', 'onTertiaryContainer', 'error', 'onError', 'errorContainer',
  'onErrorContainer', 'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant', 'tertiaryFixed',
  'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
];

const hex = (argb) => (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');
for (const seed of seeds) {
  const scheme = new SchemeTonalSpot(Hct.fromInt(seed), false, 0.0);
  for (const role of roles) {
    console.log(`${hex(seed)}\t${role}\t${hex(MaterialDynamicColors[role].getArgb(scheme))}`);
  }
}
