textures/test/glass
{
	surfaceparm trans
	qer_trans 0.5
	{
		animMap 2 textures/test/red.tga textures/test/green.tga textures/test/glass.tga
		blendFunc blend
		alphaFunc GE128
		depthWrite
	}
}
textures/test/green
{
	{
		clampmap textures/test/green.tga
		tcGen environment
		tcMod turb 0 0.25 0 0.5
		tcMod scale 2 2
		tcMod stretch sin 1 0.2 0 1
		depthFunc equal
		rgbGen identity
	}
}
